-- The last values that were still unbounded, bounded as the local backend bounds them
-- (server/local/backend_schema.cpp, value_sets.h): a position's design holds what the configurator
-- draws; the columns of a few values take only those (a position's kind, a customer's, a company
-- picture's, a colour's screen colour); a position's creation time is the backend's; quantities of
-- stock are thousandths and a total spread over a quote at least a cent; the portal alone writes a
-- customer's signature and name; a quote's invoice takes whatever discount the quote holds; a
-- measurement is sent naming someone readable.
--
-- It upgrades a database that has the earlier migrations and their data, as 0016 does: rows that
-- break a new rule are mended first (each mend says how), then each check is added NOT VALID and
-- validated at the end, or left NOT VALID with a warning that names it.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0024_last_bounds');

-- --- a position's design ---

-- Whether a JSON value nests arrays and objects no deeper than p_levels (the value itself the
-- first level).
create or replace function private.json_depth_within(p_value jsonb, p_levels integer) returns boolean
    language sql immutable set search_path = ''
    as $$
    select p_value is null
        or not jsonb_path_exists(p_value, ('strict $.**{' || p_levels || '} ? (@.type() == "array" || @.type() == "object")')::jsonpath)
$$;

-- A position's design as the configurator draws and saves it: every number a length of 0 to
-- 100 m in millimetres (or a small count, an adapter's passive sash), nested no deeper than 500
-- levels (the program's own designs nest about 200 deep; the local backend reads no request
-- deeper than 512 levels, and a save carries the design two levels down). Its depth is looked at
-- first, so that a deep value is not walked number by number.
create or replace function private.design_fits(p_design jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select case when private.json_depth_within(p_design, 500) then private.json_numbers_within(p_design, '[0,100000]')
                else false end
$$;

revoke all on function private.json_depth_within(jsonb, integer), private.design_fits(jsonb) from public;
-- The checks run as the writer.
grant execute on function private.json_depth_within(jsonb, integer), private.design_fits(jsonb) to authenticated, service_role;

-- --- a quote's invoice ---

-- As before (0016), and the line of a quote's discount (one piece at minus the discount) is a
-- total's: its unit price within a total's range, so that a quote's invoice takes whatever discount
-- the quote holds.
create or replace function private.invoice_lines_fit(p_lines jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select private.json_lines_fit(p_lines, null, '{"qty": "(-1e9,1e9)", "total": "(-1e15,1e15)"}')
       and not exists (select 1 from jsonb_array_elements(p_lines) line
                           where not private.json_number_within(line -> 'unit_price',
                                                                case when line ->> 'kind' = 'discount' then '(-1e15,1e15)'::numrange
                                                                     else '(-1e12,1e12)'::numrange end))
$$;

-- --- mending what the new rules refuse ---

-- A design nested deeper than the limit (no program's, and none the configurator reads) goes,
-- as the local backend clears such a stored value; a number beyond a length is held at the
-- nearest one (below 0 as none, as the configurator reads an extension below 0).
create function private.design_numbers_held(p_design jsonb) returns jsonb
    language plpgsql immutable set search_path = ''
    as $$
declare
    held jsonb := p_design;
    pending jsonb := '[[]]'::jsonb;
    path text[];
    node jsonb;
    each_key text;
    each_index integer;
    kept numeric;
begin
    -- The paths still to look at, each a list of keys, walked without recursion.
    while jsonb_array_length(pending) > 0 loop
        path := array(select jsonb_array_elements_text(pending -> 0));
        pending := pending - 0;
        node := held #> path;
        if jsonb_typeof(node) = 'object' then
            for each_key in select jsonb_object_keys(node) loop
                pending := pending || jsonb_build_array(to_jsonb(path || each_key));
            end loop;
        elsif jsonb_typeof(node) = 'array' then
            for each_index in 0 .. jsonb_array_length(node) - 1 loop
                pending := pending || jsonb_build_array(to_jsonb(path || each_index::text));
            end loop;
        elsif jsonb_typeof(node) = 'number' and not (node #>> '{}')::numeric between 0 and 100000 then
            kept := least(greatest((node #>> '{}')::numeric, 0), 100000);
            held := case when cardinality(path) = 0 then to_jsonb(kept) else jsonb_set(held, path, to_jsonb(kept)) end;
        end if;
    end loop;
    return held;
end
$$;

do $$
declare
    cleared integer;
begin
    update public.quote_items set design = null where not private.json_depth_within(design, 500);
    get diagnostics cleared = row_count;
    if cleared > 0 then
        raise warning '% positions held a design nested deeper than 500 levels: it was removed', cleared;
    end if;
end
$$;
update public.quote_items set design = private.design_numbers_held(design) where not private.design_fits(design);
drop function private.design_numbers_held(jsonb);

-- A kind that is none of the few: what the program reads it as (a position of another kind is a
-- window, a customer a person). A screen colour that reads as no colour (which draws as white) is
-- white. A picture of a kind the program never shows goes.
update public.quote_items set kind = 'window' where kind not in ('window', 'balcony_door', 'door', 'sliding', 'fixed', 'shutter');
update public.customers set kind = 'person' where kind not in ('person', 'business');
update public.colors set hex = '#FFFFFF' where hex !~ '^#?[0-9A-Fa-f]{6}$';
delete from public.company_assets where kind not in ('logo', 'signature', 'stamp') and kind !~ '^sys:[0-9A-Za-z-]{1,100}:[12]$';

-- Quantities of stock to the thousandth; a move of less than that goes (the levels follow), an
-- ordered quantity of less is not known.
delete from public.stock_moves where round(qty, 3) = 0;
update public.stock_moves set qty = round(qty, 3) where qty <> round(qty, 3);
update public.purchase_order_lines set qty = nullif(round(qty, 3), 0) where qty <> round(qty, 3);
update public.purchase_order_lines set received_qty = round(received_qty, 3) where received_qty <> round(received_qty, 3);

-- A creation time that is no time, or later than now, is now.
update public.quote_items set created_at = now() where not isfinite(created_at) or created_at > now();
update public.quote_item_costs set created_at = now() where not isfinite(created_at) or created_at > now();

-- --- the bounds ---

alter table public.quote_items drop constraint quote_items_design_check;
alter table public.quote_items add constraint quote_items_design_check
    check (octet_length(design::text) <= 500000 and private.design_fits(design)) not valid;
alter table public.quote_items add constraint quote_items_kind_check
    check (kind in ('window', 'balcony_door', 'door', 'sliding', 'fixed', 'shutter')) not valid;
alter table public.customers add constraint customers_kind_check check (kind in ('person', 'business')) not valid;
-- A screen colour is six hexadecimal digits, after a "#" or not, in either case, as the program
-- reads it.
alter table public.colors add constraint colors_hex_check check (hex ~ '^#?[0-9A-Fa-f]{6}$') not valid;
alter table public.company_assets add constraint company_assets_kind_check
    check (kind in ('logo', 'signature', 'stamp') or kind ~ '^sys:[0-9A-Za-z-]{1,100}:[12]$') not valid;
alter table public.stock_moves drop constraint stock_moves_qty_check;
alter table public.stock_moves add constraint stock_moves_qty_check
    check (qty > -1e9 and qty < 1e9 and qty <> 0 and qty = round(qty, 3)) not valid;
alter table public.purchase_order_lines drop constraint purchase_order_lines_qty_check;
alter table public.purchase_order_lines add constraint purchase_order_lines_qty_check
    check (qty > 0 and qty < 1e9 and qty = round(qty, 3)) not valid;
alter table public.purchase_order_lines drop constraint purchase_order_lines_received_qty_check;
alter table public.purchase_order_lines add constraint purchase_order_lines_received_qty_check
    check (received_qty >= 0 and received_qty < 1e9 and received_qty = round(received_qty, 3)) not valid;

-- --- a position's creation time ---

-- A user's save writes positions and their cost rows through the procedures alone, which take the
-- row as the call gives it: its creation is the backend's to date, a new row made now and a saved
-- one keeping its time, whatever the call says (an infinity would sort and show as no time).
create or replace function private.keep_created_at() returns trigger
    language plpgsql set search_path = ''
    as $$
begin
    if auth.uid() is null then
        return new;
    end if;
    new.created_at := case when tg_op = 'INSERT' then now() else old.created_at end;
    return new;
end
$$;

create trigger keep_created_at before insert or update on public.quote_items
    for each row execute function private.keep_created_at();
create trigger keep_created_at before insert or update on public.quote_item_costs
    for each row execute function private.keep_created_at();

-- --- a customer's acceptance ---

-- The signature and the name that the editor shows as the customer's online acceptance are the
-- portal's (portal_accept) alone: a request of a user that changes either is refused (42501). A
-- user's "Customer accepted" writes the status and accepted_at, as before.
create trigger keep_acceptance before update on public.quotes
    for each row execute function private.keep_columns_from_requests('signature_data', 'accepted_name');

-- --- a total spread over a quote ---

-- As before (0006), and a total that is less than a cent (which would spread as nothing and leave
-- every price 0) or beyond a total's range is refused (22023).
create or replace function public.set_quote_total(p_quote uuid, p_total numeric) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    quote public.quotes;
    keep numeric;
    factor numeric;
begin
    perform private.quote_company(p_quote, 'set_quote_total');
    if p_total is null or not (round(p_total, 2) >= 0.01 and p_total < 1e15) then
        raise exception 'p_total must be a number from 0.01 to below 1000000000000000' using errcode = '22023';
    end if;
    perform private.recalc_quote(p_quote);
    select * into quote from public.quotes where id = p_quote;
    keep := (1 - coalesce(quote.discount_pct, 0) / 100) * (1 + coalesce(quote.vat_rate, 0) / 100);
    if not coalesce(quote.subtotal, 0) > 0 or not keep > 0 then
        raise exception 'nothing to spread the total over' using errcode = 'P0001';
    end if;
    factor := p_total / keep / quote.subtotal;
    update public.quote_items
        set unit_price = round(coalesce(unit_price, 0) * factor, 2),
            extras = private.scaled_prices(coalesce(extras, '[]'::jsonb), factor),
            manual_price = true
        where quote_id = p_quote and company_id = quote.company_id;
    update public.quotes set services = private.scaled_prices(coalesce(services, '[]'::jsonb), factor) where id = p_quote;
    perform private.recalc_quote(p_quote);
end
$$;

-- --- site measurements ---

-- As before (0016), and a contact names someone only by a name with a letter or digit, or a phone
-- with a digit, of any script (ICU's classes of characters, whatever the database's locale): a name
-- of a no-break space or a zero-width space, or a phone of "-", names nobody.
create or replace function private.name_sent_measurement() returns trigger
    language plpgsql set search_path = ''
    as $$
begin
    if new.sent_at is null or (tg_op = 'UPDATE' and old.sent_at is not null) then
        return new;
    end if;
    if new.customer_id is null and new.quote_id is null
       and not coalesce((new.contact_name collate pg_catalog."und-x-icu") ~ '[[:alnum:]]', false)
       and not coalesce((new.contact_phone collate pg_catalog."und-x-icu") ~ '[[:digit:]]', false) then
        raise exception 'a row of table "%" whose sent_at is set names one of customer_id, quote_id, contact_name, contact_phone',
            tg_table_name using errcode = '23502';
    end if;
    return new;
end
$$;

revoke all on function private.keep_created_at(), private.name_sent_measurement() from public;

-- --- last: each new check validated, unless rows the mends above did not foresee break it ---

do $$
declare
    pending record;
begin
    for pending in select conrelid::regclass as relation, conname from pg_constraint
                       where contype = 'c' and not convalidated and connamespace = 'public'::regnamespace
                       order by 1, 2 loop
        begin
            execute format('alter table %s validate constraint %I', pending.relation, pending.conname);
        exception when check_violation then
            raise warning 'rows of % break % (new writes are checked): mend them, then run "alter table % validate constraint %"',
                pending.relation, pending.conname, pending.relation, pending.conname;
        end;
    end loop;
end
$$;
