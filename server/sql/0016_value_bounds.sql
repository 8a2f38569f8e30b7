-- Values that were still unbounded, bounded as the local backend bounds them
-- (server/local/backend_schema.cpp, value_sets.h): the numbers inside JSON values, texts and JSON
-- without a limit, the columns that hold one of a few values, values that mean nothing (a stock
-- move of 0, a glass of no panes, a validity below 0 days, a negative cost). Also: a profile's
-- e-mail address is its account's; a measurement is sent naming whom it measured and, sent, is
-- not deleted; an order's material is taken under the order's lock; the portal's signature and
-- the quote e-mail's PDF and language have a limit.
--
-- It upgrades a database that has the earlier migrations and their data: rows that break a new
-- rule are mended first (each mend below says how), then each check is added NOT VALID and
-- validated at the end. A check that rows of an unforeseen kind still break stays NOT VALID (it
-- holds for every new write) and a warning names it.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0016_value_bounds');

-- --- numbers inside JSON values ---

-- Whether a JSON value is missing or null, or a number within the range.
create or replace function private.json_number_within(p_value jsonb, p_range numrange) returns boolean
    language sql immutable set search_path = ''
    as $$
    select p_value is null or jsonb_typeof(p_value) = 'null'
        or (jsonb_typeof(p_value) = 'number' and p_range @> (p_value #>> '{}')::numeric)
$$;

-- Whether the value is an object whose numbers under the keys of p_ranges (key → range, as text)
-- are within them.
create or replace function private.json_object_fits(p_value jsonb, p_ranges jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select jsonb_typeof(p_value) = 'object'
       and not exists (select 1 from jsonb_each_text(p_ranges) r
                           where not private.json_number_within(p_value -> r.key, r.value::numrange))
$$;

-- Whether the value is a list of at most p_most (null: any number) such objects.
create or replace function private.json_lines_fit(p_lines jsonb, p_most integer, p_ranges jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select jsonb_typeof(p_lines) = 'array' and (p_most is null or jsonb_array_length(p_lines) <= p_most)
       and not exists (select 1 from jsonb_array_elements(p_lines) line where not private.json_object_fits(line, p_ranges))
$$;

-- Whether every number anywhere in the value is within the range.
create or replace function private.json_numbers_within(p_value jsonb, p_range numrange) returns boolean
    language sql immutable set search_path = ''
    as $$
    select not exists (select 1 from jsonb_path_query(p_value, 'strict $.** ? (@.type() == "number")') n
                           where not p_range @> (n #>> '{}')::numeric)
$$;

-- Whether the value is a list of ids, each written as a uuid (either case).
create or replace function private.json_ids(p_value jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select jsonb_typeof(p_value) = 'array'
       and not exists (select 1 from jsonb_array_elements(p_value) id
                           where jsonb_typeof(id) <> 'string'
                              or (id #>> '{}') !~ '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$')
$$;

-- A quote's services: at most 1000 lines (as an invoice's), quantities and prices within their
-- columns' ranges, and each line's amount (qty × price, a missing qty counting 1) below a
-- trillion euro, so that their sum stays within a total's range.
create or replace function private.quote_services_fit(p_services jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select private.json_lines_fit(p_services, 1000, '{"qty": "(-1e9,1e9)", "price": "(-1e12,1e12)"}')
       and not exists (select 1 from jsonb_array_elements(p_services) line
                           where not numrange(-1e12, 1e12, '()')
                                     @> private.number_or(line -> 'qty', 1) * private.number_or(line -> 'price', 0))
$$;

-- A position's add-on lines: their quantities, prices and costs (already for one unit).
create or replace function private.item_extras_fit(p_extras jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select private.json_lines_fit(p_extras, 1000, '{"qty": "(-1e9,1e9)", "price": "(-1e12,1e12)", "cost": "(-1e12,1e12)"}')
$$;

-- A position's bill of materials: the quantity of each article.
create or replace function private.materials_fit(p_bom jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select private.json_lines_fit(p_bom, null, '{"qty": "(-1e9,1e9)"}')
$$;

-- A system's geometry: its sizes are millimetres from 0 to 100 m.
create or replace function private.geometry_fits(p_geometry jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select private.json_object_fits(p_geometry, '{"frame_face": "[0,100000]", "mullion_face": "[0,100000]",
        "sash_face": "[0,100000]", "sash_overlap": "[0,100000]", "threshold_face": "[0,100000]", "weld_allowance": "[0,100000]",
        "mullion_allowance": "[0,100000]", "glass_gap_fixed": "[0,100000]", "glass_gap_sash": "[0,100000]",
        "reinforcement_deduction": "[0,100000]"}')
$$;

-- An invoice's lines: quantities, unit prices and line totals within their columns' ranges.
create or replace function private.invoice_lines_fit(p_lines jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select private.json_lines_fit(p_lines, null, '{"qty": "(-1e9,1e9)", "unit_price": "(-1e12,1e12)", "total": "(-1e15,1e15)"}')
$$;

revoke all on function private.json_number_within(jsonb, numrange), private.json_object_fits(jsonb, jsonb),
    private.json_lines_fit(jsonb, integer, jsonb), private.json_numbers_within(jsonb, numrange), private.json_ids(jsonb),
    private.quote_services_fit(jsonb), private.item_extras_fit(jsonb), private.materials_fit(jsonb),
    private.geometry_fits(jsonb), private.invoice_lines_fit(jsonb) from public;
-- The checks run as the writer.
grant execute on function private.json_number_within(jsonb, numrange), private.json_object_fits(jsonb, jsonb),
    private.json_lines_fit(jsonb, integer, jsonb), private.json_numbers_within(jsonb, numrange), private.json_ids(jsonb),
    private.quote_services_fit(jsonb), private.item_extras_fit(jsonb), private.materials_fit(jsonb),
    private.geometry_fits(jsonb), private.invoice_lines_fit(jsonb) to authenticated, service_role;

-- --- mending what the new rules refuse ---

-- Lists keep their elements that fit (a service or add-on priced 1e300 goes), the first 1000 of
-- a list that holds at most that many; a quote whose services changed gets its totals counted
-- again.
do $$
declare
    each_quote uuid;
begin
    for each_quote in select id from public.quotes where services is not null and not private.quote_services_fit(services) loop
        begin
            update public.quotes q
                set services = (select coalesce(jsonb_agg(line order by position), '[]'::jsonb)
                                    from jsonb_array_elements(case when jsonb_typeof(q.services) = 'array' then q.services
                                                                   else '[]'::jsonb end) with ordinality t(line, position)
                                    where position <= 1000 and private.quote_services_fit(jsonb_build_array(line)))
                where id = each_quote;
            if to_regprocedure('private.recalc_quote(uuid)') is not null then
                execute 'select private.recalc_quote($1)' using each_quote;
            end if;
        exception when check_violation then
            -- Its positions' totals are beyond a total's range too: left for the final check to name.
            raise warning 'the services of quote % could not be mended with its totals', each_quote;
        end;
    end loop;
end
$$;
update public.quote_items i
    set extras = (select coalesce(jsonb_agg(line order by position), '[]'::jsonb)
                      from jsonb_array_elements(case when jsonb_typeof(i.extras) = 'array' then i.extras else '[]'::jsonb end)
                           with ordinality t(line, position)
                      where position <= 1000 and private.item_extras_fit(jsonb_build_array(line)))
    where extras is not null and not private.item_extras_fit(extras);
update public.quote_item_costs c
    set bom = (select coalesce(jsonb_agg(line order by position), '[]'::jsonb)
                   from jsonb_array_elements(case when jsonb_typeof(c.bom) = 'array' then c.bom else '[]'::jsonb end)
                        with ordinality t(line, position)
                   where private.materials_fit(jsonb_build_array(line)))
    where bom is not null and not private.materials_fit(bom);
-- A geometry keeps its sizes that fit (a missing one is the default's); one that is no object goes.
update public.systems s
    set geometry = case when jsonb_typeof(s.geometry) <> 'object' then null else
        (select coalesce(jsonb_object_agg(key, value), '{}'::jsonb) from jsonb_each(s.geometry)
             where private.geometry_fits(jsonb_build_object(key, value))) end
    where geometry is not null and not private.geometry_fits(geometry);

-- Texts beyond their new limit: names are cut, pictures (which a cut would break) go.
update public.colors set hex = left(hex, 20) where char_length(hex) > 20;
update public.company_assets set mime = left(mime, 100) where char_length(mime) > 100;
update public.company_assets set data = null where char_length(data) > 4194304;
update public.quote_items set kind = left(kind, 50) where char_length(kind) > 50;
update public.quotes set signature_data = null where char_length(signature_data) > 1398104;
update public.quotes set edited_at = null where octet_length(edited_at::text) > 100000;
update public.sketch_reads set photo = null where char_length(photo) > 10485760;
update public.sketch_reads set result = null, status = 'dropped' where octet_length(result::text) > 500000;

-- A value outside a column's few: the column's default, or what keeps its meaning (an order
-- with a status of its own stays closed, a norm for an opening nobody has prices nothing).
update public.articles set kind = 'other'
    where kind not in ('frame', 'sash', 'mullion', 'transom', 'glazing_bead', 'reinforcement', 'threshold', 'adapter', 'panel',
                       'handle', 'hardware', 'hinge', 'gasket', 'sill', 'shutter', 'mosquito_net', 'accessory', 'consumable',
                       'other', 'glass');
update public.articles set unit = 'pcs' where unit not in ('m', 'bar', 'pcs', 'm2', 'kg', 'set', 'l', 'pack');
update public.companies set locale = 'sq' where locale not in ('sq', 'en', 'sr', 'de', 'it', 'fr');
update public.expenses set recurring = null where recurring not in ('monthly', 'yearly');
update public.norms set opening = null, is_active = false
    where opening not in ('fixed', 'turn', 'tilt_turn', 'tilt', 'top_hung', 'sliding', 'door');
update public.purchase_orders set status = 'cancelled' where status not in ('draft', 'sent', 'partial', 'received', 'cancelled');
update public.purchase_order_lines set unit = null where unit not in ('m', 'bar', 'pcs', 'm2', 'kg', 'set', 'l', 'pack');
update public.quotes set language = 'sq' where language not in ('sq', 'en', 'sr', 'de', 'it', 'fr');
update public.quotes set status = 'draft'
    where status not in ('draft', 'sent', 'viewed', 'accepted', 'rejected', 'expired', 'converted');
update public.quotes set template = 'plan' where template not in ('plan', 'klasik', 'modern', 'minimal', 'kompakt', 'katalog');
update public.sketch_reads set status = 'dropped' where status not in ('open', 'done', 'dropped');
update public.stock_moves set kind = 'adjust' where kind not in ('purchase', 'consume', 'adjust');
update public.systems set material = 'pvc' where material not in ('pvc', 'aluminium', 'wood', 'wood_alu');

-- Numbers that mean nothing: a move of nothing goes (the levels stay the same), the others are
-- not known.
delete from public.stock_moves where qty = 0;
update public.glass_types set panes = null where not (panes >= 1 and panes <= 10);
update public.companies set quote_valid_days = null where not (quote_valid_days >= 0 and quote_valid_days <= 3650);
update public.quote_item_costs set unit_cost = null where not (unit_cost >= 0 and unit_cost < 1e12);

-- A sent measurement is mended too: its sent state is otherwise kept from every change.
alter table public.visits disable trigger keep_sent_measurement;
update public.visits set kind = 'service' where kind not in ('measurement', 'installation', 'service');
update public.visits set status = 'planned' where status not in ('planned', 'on_the_way', 'in_progress', 'done', 'cancelled');
update public.visits v
    set assignees = (select coalesce(jsonb_agg(id order by position), '[]'::jsonb)
                         from jsonb_array_elements(case when jsonb_typeof(v.assignees) = 'array' then v.assignees else '[]'::jsonb end)
                              with ordinality t(id, position)
                         where private.json_ids(jsonb_build_array(id)))
    where assignees is not null and not private.json_ids(assignees);
alter table public.visits enable trigger keep_sent_measurement;

-- --- the bounds ---

-- Texts with a limit (22001 beyond it).
alter table public.colors alter column hex type varchar(20);
alter table public.company_assets alter column mime type varchar(100);
alter table public.company_assets alter column data type varchar(4194304);
alter table public.quote_items alter column kind type varchar(50);
alter table public.quote_items alter column kind set default 'window';
alter table public.quotes alter column signature_data type varchar(1398104);
alter table public.sketch_reads alter column photo type varchar(10485760);

-- Checks named "<table>_<column>_check" (23514), as the local backend names them; one column's
-- bounds in one check.
alter table public.articles add constraint articles_kind_check check (kind in (
    'frame', 'sash', 'mullion', 'transom', 'glazing_bead', 'reinforcement', 'threshold', 'adapter', 'panel', 'handle', 'hardware',
    'hinge', 'gasket', 'sill', 'shutter', 'mosquito_net', 'accessory', 'consumable', 'other', 'glass')) not valid;
alter table public.articles add constraint articles_unit_check
    check (unit in ('m', 'bar', 'pcs', 'm2', 'kg', 'set', 'l', 'pack')) not valid;
alter table public.companies add constraint companies_locale_check check (locale in ('sq', 'en', 'sr', 'de', 'it', 'fr')) not valid;
alter table public.companies add constraint companies_quote_valid_days_check
    check (quote_valid_days >= 0 and quote_valid_days <= 3650) not valid;
-- A company's settings (bank accounts, quote texts, set-up checklist) hold texts: a number in
-- them stays within the widest range of any column, a total's.
alter table public.companies drop constraint companies_bank_accounts_check;
alter table public.companies add constraint companies_bank_accounts_check
    check (octet_length(bank_accounts::text) <= 100000 and private.json_numbers_within(bank_accounts, '(-1e15,1e15)')) not valid;
alter table public.companies drop constraint companies_quote_texts_check;
alter table public.companies add constraint companies_quote_texts_check
    check (octet_length(quote_texts::text) <= 500000 and private.json_numbers_within(quote_texts, '(-1e15,1e15)')) not valid;
alter table public.companies drop constraint companies_onboarding_check;
alter table public.companies add constraint companies_onboarding_check
    check (octet_length(onboarding::text) <= 100000 and private.json_numbers_within(onboarding, '(-1e15,1e15)')) not valid;
alter table public.expenses add constraint expenses_recurring_check check (recurring in ('monthly', 'yearly')) not valid;
alter table public.glass_types add constraint glass_types_panes_check check (panes >= 1 and panes <= 10) not valid;
alter table public.invoices add constraint invoices_lines_check check (private.invoice_lines_fit(lines)) not valid;
alter table public.norms add constraint norms_opening_check
    check (opening in ('fixed', 'turn', 'tilt_turn', 'tilt', 'top_hung', 'sliding', 'door')) not valid;
alter table public.purchase_orders add constraint purchase_orders_status_check
    check (status in ('draft', 'sent', 'partial', 'received', 'cancelled')) not valid;
alter table public.purchase_order_lines add constraint purchase_order_lines_unit_check
    check (unit in ('m', 'bar', 'pcs', 'm2', 'kg', 'set', 'l', 'pack')) not valid;
alter table public.quote_item_costs drop constraint quote_item_costs_unit_cost_check;
alter table public.quote_item_costs add constraint quote_item_costs_unit_cost_check check (unit_cost >= 0 and unit_cost < 1e12) not valid;
alter table public.quote_item_costs drop constraint quote_item_costs_bom_check;
alter table public.quote_item_costs add constraint quote_item_costs_bom_check
    check (octet_length(bom::text) <= 500000 and private.materials_fit(bom)) not valid;
alter table public.quote_items drop constraint quote_items_extras_check;
alter table public.quote_items add constraint quote_items_extras_check
    check (octet_length(extras::text) <= 100000 and private.item_extras_fit(extras)) not valid;
alter table public.quotes add constraint quotes_status_check
    check (status in ('draft', 'sent', 'viewed', 'accepted', 'rejected', 'expired', 'converted')) not valid;
alter table public.quotes add constraint quotes_template_check
    check (template in ('plan', 'klasik', 'modern', 'minimal', 'kompakt', 'katalog')) not valid;
alter table public.quotes add constraint quotes_language_check check (language in ('sq', 'en', 'sr', 'de', 'it', 'fr')) not valid;
alter table public.quotes add constraint quotes_edited_at_check check (octet_length(edited_at::text) <= 100000) not valid;
alter table public.quotes drop constraint quotes_services_check;
alter table public.quotes add constraint quotes_services_check
    check (octet_length(services::text) <= 100000 and private.quote_services_fit(services)) not valid;
alter table public.sketch_reads add constraint sketch_reads_result_check check (octet_length(result::text) <= 500000) not valid;
alter table public.sketch_reads add constraint sketch_reads_status_check check (status in ('open', 'done', 'dropped')) not valid;
alter table public.stock_moves add constraint stock_moves_kind_check check (kind in ('purchase', 'consume', 'adjust')) not valid;
-- A move of nothing means nothing.
alter table public.stock_moves drop constraint stock_moves_qty_check;
alter table public.stock_moves add constraint stock_moves_qty_check check (qty > -1e9 and qty < 1e9 and qty <> 0) not valid;
alter table public.systems add constraint systems_material_check check (material in ('pvc', 'aluminium', 'wood', 'wood_alu')) not valid;
alter table public.systems drop constraint systems_geometry_check;
alter table public.systems add constraint systems_geometry_check
    check (octet_length(geometry::text) <= 100000 and private.geometry_fits(geometry)) not valid;
alter table public.visits add constraint visits_kind_check check (kind in ('measurement', 'installation', 'service')) not valid;
alter table public.visits add constraint visits_status_check
    check (status in ('planned', 'on_the_way', 'in_progress', 'done', 'cancelled')) not valid;
alter table public.visits drop constraint visits_assignees_check;
alter table public.visits add constraint visits_assignees_check
    check (octet_length(assignees::text) <= 100000 and private.json_ids(assignees)) not valid;

-- --- a profile's e-mail address is its account's ---

-- No request writes it (42501 for a change); it follows the account's address.
update public.profiles p set email = u.email from auth.users u where u.id = p.id and p.email is distinct from u.email;
create trigger keep_email before update on public.profiles
    for each row execute function private.keep_columns_from_requests('email');

create or replace function private.profile_email_follows() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
begin
    update public.profiles set email = new.email where id = new.id and email is distinct from new.email;
    return null;
end
$$;

create trigger profile_email_follows after update of email on auth.users
    for each row execute function private.profile_email_follows();

-- --- site measurements ---

-- A measurement is sent (sent_at set, on its insert or later) naming whom it measured: the
-- contact's name or phone, or the customer or quote it was planned for (23502 without), so that
-- the office can make its quote.
create or replace function private.name_sent_measurement() returns trigger
    language plpgsql set search_path = ''
    as $$
begin
    if new.sent_at is null or (tg_op = 'UPDATE' and old.sent_at is not null) then
        return new;
    end if;
    if new.customer_id is null and new.quote_id is null
       and coalesce(btrim(new.contact_name, E' \t\n\r\f\v'), '') = '' and coalesce(btrim(new.contact_phone, E' \t\n\r\f\v'), '') = '' then
        raise exception 'a row of table "%" whose sent_at is set names one of customer_id, quote_id, contact_name, contact_phone',
            tg_table_name using errcode = '23502';
    end if;
    return new;
end
$$;

create trigger name_sent_measurement before insert or update on public.visits
    for each row execute function private.name_sent_measurement();

-- A measurement sent to the office is not deleted by a request either (42501); the backend's own
-- deletions (a company's, with its rows) go on.
create or replace function private.keep_sent_measurement_row() returns trigger
    language plpgsql set search_path = ''
    as $$
begin
    if old.sent_at is not null and current_user in ('authenticated', 'anon') then
        raise exception 'a row of table "%" whose sent_at is set cannot be deleted', tg_table_name using errcode = '42501';
    end if;
    return old;
end
$$;

create trigger keep_sent_measurement_row before delete on public.visits
    for each row execute function private.keep_sent_measurement_row();

-- --- an order's material ---

-- The moves of an order's material are written under the order's lock, taken by the first row of
-- a request: two computers taking one order's material, whatever the order of its articles, take
-- turns instead of each waiting on the other's moves (the second then finds the moves made,
-- 23505). The lock leaves the order's key alone, which the moves' own key checks share.
create or replace function private.lock_consumed_order() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
begin
    if new.order_id is not null then
        perform 1 from public.orders where id = new.order_id for no key update;
    end if;
    return new;
end
$$;

create trigger lock_consumed_order before insert on public.stock_moves
    for each row execute function private.lock_consumed_order();

revoke all on function private.profile_email_follows(), private.name_sent_measurement(), private.keep_sent_measurement_row(),
    private.lock_consumed_order() from public;

-- --- the portal's signature ---

-- As before, and a signature longer than 1398104 characters of base64 (a PNG of 1 MiB; the pad
-- draws far less) is "invalid" before it is decoded.
create or replace function public.portal_accept(p_token text, p_name text, p_signature text) returns jsonb
    language plpgsql security definer set search_path = ''
    as $$
declare
    quote public.quotes := private.portal_quote_of(p_token);
    accepted_by text := btrim(coalesce(p_name, ''));
    png bytea;
begin
    if quote.id is null then
        return '{"ok": false, "code": "not_found"}'::jsonb;
    end if;
    if quote.status = 'expired' or (quote.status in ('sent', 'viewed') and quote.valid_until < private.today()) then
        return '{"ok": false, "code": "expired"}'::jsonb;
    end if;
    if quote.status not in ('sent', 'viewed') then
        return '{"ok": false, "code": "not_open"}'::jsonb;
    end if;
    if char_length(p_signature) > 1398104 then
        return '{"ok": false, "code": "invalid"}'::jsonb;
    end if;
    begin
        png := decode(coalesce(p_signature, ''), 'base64');
    exception when others then
        png := null;
    end;
    if accepted_by = '' or png is null or substring(png from 1 for 4) <> '\x89504e47'::bytea then
        return '{"ok": false, "code": "invalid"}'::jsonb;
    end if;
    update public.quotes set status = 'accepted', accepted_name = accepted_by, accepted_at = now(), signature_data = p_signature
        where id = quote.id;
    perform private.notify_members(quote, 'quote_accepted', format('Quote %s accepted', quote.number),
                                   accepted_by || ' accepted and signed the quote.', jsonb_build_object('name', accepted_by));
    return '{"ok": true}'::jsonb;
end
$$;

-- --- the quote e-mail ---

-- As before, and also refused (22023): a language other than the documents' six, and a PDF of
-- more than 20971520 characters of base64 (15 MiB, so that the mail stays below the 25 MB mail
-- servers take), checked before it is decoded.
create or replace function public.send_quote_email(p_request uuid, p_quote uuid, p_to text, p_message text, p_pdf text,
                                                   p_lang text) returns jsonb
    language plpgsql security definer set search_path = ''
    as $$
declare
    daily_limit constant integer := 100;
    caller uuid := private.caller();
    earlier jsonb := private.earlier_answer(p_request, 'send_quote_email');
    quote public.quotes;
    recipient text := btrim(coalesce(p_to, ''));
    message text := btrim(coalesce(p_message, ''));
    pdf bytea;
    company_name text;
    link text;
begin
    if earlier is not null then
        return earlier -> 'answer';
    end if;
    -- Another company's quote answers as one that does not exist.
    select * into quote from public.quotes where id = p_quote;
    perform private.procedure_role('send_quote_email', quote.company_id, 'P0002', 'quote not found');
    if char_length(recipient) > 320 or recipient !~ '^[^@[:space:]]+@[^@[:space:]]+\.[^@[:space:]]+$' then
        raise exception 'not an e-mail address' using errcode = '22023';
    end if;
    if char_length(message) > 10000 then
        raise exception 'p_message must be at most 10000 characters' using errcode = '22023';
    end if;
    if p_lang is null or p_lang not in ('sq', 'en', 'sr', 'de', 'it', 'fr') then
        raise exception 'p_lang must be one of sq, en, sr, de, it, fr' using errcode = '22023';
    end if;
    if char_length(p_pdf) > 20971520 then
        raise exception 'p_pdf must be at most 20971520 characters' using errcode = '22023';
    end if;
    begin
        pdf := decode(coalesce(p_pdf, ''), 'base64');
    exception when others then
        pdf := null;
    end;
    if pdf is null or substring(pdf from 1 for 4) <> '\x25504446'::bytea then
        raise exception 'the attachment is no PDF' using errcode = '22023';
    end if;
    perform pg_advisory_xact_lock(hashtext('quote_emails'), hashtext(quote.company_id::text));
    perform pg_advisory_xact_lock(hashtext('quote_emails'), hashtext(caller::text));
    if (select count(*) from private.quote_emails
            where company_id = quote.company_id and created_at >= private.today()::timestamp at time zone 'utc') >= daily_limit
       or (select count(*) from private.quote_emails
            where sent_by = caller and created_at >= private.today()::timestamp at time zone 'utc') >= daily_limit then
        return private.keep_answer(p_request, '{"ok": false, "code": "limit"}'::jsonb);
    end if;
    select name into company_name from public.companies where id = quote.company_id;
    link := rtrim(coalesce(current_setting('tesmaro.web_app_url', true), ''), '/') || '/?oferta=' || quote.public_token;
    insert into private.mail_outbox (recipient, subject, body, attachment_name, attachment_base64, company_id)
        values (recipient, format('Quote %s from %s', quote.number, coalesce(company_name, '')),
                case when message = '' then '' else message || E'\n' end
                    || format('Attached: oferta-%s.pdf (%s kB), in the language %s', quote.number, (length(pdf) + 1023) / 1024, p_lang)
                    || E'\n' || 'The customer link: ' || link,
                format('oferta-%s.pdf', quote.number), p_pdf, quote.company_id);
    insert into private.quote_emails (company_id, quote_id, recipient, sent_by) values (quote.company_id, quote.id, recipient, caller);
    update public.quotes set sent_at = now(), status = case when status = 'draft' then 'sent' else status end
        where id = quote.id;
    return private.keep_answer(p_request, '{"ok": true}'::jsonb);
end
$$;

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
