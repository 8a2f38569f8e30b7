-- The quote and production procedures. Each checks the caller's role against
-- private.procedure_roles() itself and answers as the local backend does: 42501 for a role that
-- may not call it (or no signed-in caller), P0002 for a quote or unit that does not exist or is
-- another company's (a company given as p_company that the caller is no active member of is
-- 42501, whether it exists or not). They run as their owner where the caller may not write the
-- rows they keep (cost rows unread, orders, units); the others run as the caller, under row
-- security.

-- Our own helpers, for the procedures only.

-- The signed-in caller, or 42501.
create or replace function private.caller() returns uuid
    language plpgsql stable set search_path = ''
    as $$
begin
    if auth.uid() is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    return auth.uid();
end
$$;

-- Who may call each procedure, one row for every procedure (the local backend's ProcedureRoles
-- holds the same table): "roles", an active membership with one of `roles` of the company the
-- call's row or p_company names; "member", an active membership of it; "signed_in", a signed-in
-- user; "operator", an operator of the service; "anyone", nobody in particular (the customer
-- portal, reached by a quote's token). The quotes module's roles make quotes: production sees no
-- prices, the field worker only measures, and the reseller sends none to production.
create or replace function private.procedure_roles() returns table (name text, checks text, roles text[])
    language sql immutable set search_path = ''
    as $$
    values
        ('create_quote_with_id', 'roles', '{owner,admin,sales,accountant,partner}'::text[]),
        ('recalc_quote', 'roles', '{owner,admin,sales,accountant,partner}'::text[]),
        ('save_quote_item', 'roles', '{owner,admin,sales,accountant,partner}'::text[]),
        ('delete_quote_item', 'roles', '{owner,admin,sales,accountant,partner}'::text[]),
        ('set_quote_total', 'roles', '{owner,admin,sales,accountant,partner}'::text[]),
        ('send_quote_email', 'roles', '{owner,admin,sales,accountant,partner}'::text[]),
        ('quote_to_order', 'roles', '{owner,admin,sales,accountant}'::text[]),
        ('scan_unit', 'roles', '{owner,admin,production,sales,accountant}'::text[]),
        ('create_purchase_order', 'roles', '{owner,admin,accountant}'::text[]),
        ('receive_purchase_order', 'roles', '{owner,admin,accountant}'::text[]),
        ('create_invoice', 'roles', '{owner,admin,sales,accountant}'::text[]),
        ('invoice_from_quote', 'roles', '{owner,admin,sales,accountant}'::text[]),
        ('invite_member', 'roles', '{owner,admin}'::text[]),
        ('resend_invite', 'roles', '{owner,admin}'::text[]),
        ('leave_company', 'member', '{}'::text[]),
        ('create_company', 'signed_in', '{}'::text[]),
        ('track_open', 'signed_in', '{}'::text[]),
        ('is_platform_admin', 'signed_in', '{}'::text[]),
        ('mark_notifications_read', 'signed_in', '{}'::text[]),
        ('delete_my_account', 'signed_in', '{}'::text[]),
        ('admin_overview', 'operator', '{}'::text[]),
        ('admin_insights', 'operator', '{}'::text[]),
        ('admin_send_email', 'operator', '{}'::text[]),
        ('admin_send_push', 'operator', '{}'::text[]),
        ('admin_company_detail', 'operator', '{}'::text[]),
        ('admin_update_company', 'operator', '{}'::text[]),
        ('portal_quote', 'anyone', '{}'::text[]),
        ('portal_decline', 'anyone', '{}'::text[]),
        ('portal_accept', 'anyone', '{}'::text[])
$$;

-- The caller's role in the company, when the table lets that role call the procedure. A company
-- of which the caller is no active member (or none: the call's row was not found) answers as a row
-- that does not exist, p_code and p_message, so that nobody learns of another company's rows; a
-- member in another role is refused (42501).
create or replace function private.procedure_role(p_procedure text, p_company uuid, p_code text default '42501',
                                                  p_message text default 'not a member of this company') returns text
    language plpgsql stable security definer set search_path = ''
    as $$
declare
    found_role text;
    allowed text[];
begin
    perform private.caller();
    found_role := private.role_in(p_company);
    if found_role is null then
        raise exception using errcode = p_code, message = p_message;
    end if;
    select r.roles into allowed from private.procedure_roles() r where r.name = p_procedure and r.checks = 'roles';
    if allowed is null then
        raise exception 'no roles for the procedure %', p_procedure using errcode = 'XX000';
    end if;
    if not found_role = any (allowed) then
        raise exception 'not allowed in this company' using errcode = '42501';
    end if;
    return found_role;
end
$$;

-- The company of a quote, for a role of it that may call the procedure; a quote that does not
-- exist, or another company's, answers P0002 alike.
create or replace function private.quote_company(p_quote uuid, p_procedure text) returns uuid
    language plpgsql stable security definer set search_path = ''
    as $$
declare
    company uuid;
begin
    select company_id into company from public.quotes where id = p_quote;
    perform private.procedure_role(p_procedure, company, 'P0002', 'quote not found');
    return company;
end
$$;

-- A JSON number or the fallback.
create or replace function private.number_or(p_value jsonb, p_fallback numeric) returns numeric
    language sql immutable
    as $$ select case when jsonb_typeof(p_value) = 'number' then (p_value #>> '{}')::numeric else p_fallback end $$;

-- Merges a row given as JSON into the table on one key, as a REST upsert with
-- resolution=merge-duplicates does: columns left out keep their stored values (or get their
-- defaults when the row is new). Runs with the rights of its caller.
create or replace function private.merge_row(p_table text, p_key text, p_row jsonb) returns void
    language plpgsql set search_path = ''
    as $$
declare
    columns text;
    changes text;
    unknown text;
begin
    select k into unknown from jsonb_object_keys(p_row) k
        where not exists (select 1 from pg_attribute a
                              where a.attrelid = ('public.' || quote_ident(p_table))::regclass
                                and a.attname = k and a.attnum > 0 and not a.attisdropped)
        limit 1;
    if unknown is not null then
        raise exception 'Could not find the ''%'' column of ''%''', unknown, p_table using errcode = '42703';
    end if;
    select string_agg(quote_ident(k), ', '),
           string_agg(format('%I = excluded.%I', k, k), ', ') filter (where k <> p_key)
        into columns, changes
        from jsonb_object_keys(p_row) k;
    execute format('insert into public.%I (%s) select %s from jsonb_populate_record(null::public.%I, $1) on conflict (%I) do %s',
                   p_table, columns, columns, p_table, p_key,
                   case when changes is null then 'nothing' else 'update set ' || changes end)
        using p_row;
end
$$;

-- The totals of a quote: each position's line total (unit price × qty, to the cent), the
-- subtotal with the services (qty × price, a missing qty counting 1), the discount from its
-- percentage, VAT on the net amount, and the total.
-- Only for the procedures, which have checked the caller's membership and run as their owner.
create or replace function private.recalc_quote(p_quote uuid) returns void
    language plpgsql set search_path = ''
    as $$
declare
    quote public.quotes;
    v_subtotal numeric;
    v_discount numeric;
    v_vat numeric;
begin
    -- The quote first, then its positions: the order every writer of both keeps.
    select * into quote from public.quotes where id = p_quote for no key update;
    if not found then
        return;
    end if;
    -- Only the lines whose total changes: a save of one position rewrites no other row.
    update public.quote_items set line_total = round(coalesce(unit_price, 0) * qty, 2)
        where quote_id = p_quote and company_id = quote.company_id
          and line_total is distinct from round(coalesce(unit_price, 0) * qty, 2);
    select round(coalesce((select sum(line_total) from public.quote_items
                              where quote_id = p_quote and company_id = quote.company_id), 0)
                 + coalesce((select sum(round(private.number_or(s -> 'qty', 1) * private.number_or(s -> 'price', 0), 2))
                                from jsonb_array_elements(case when jsonb_typeof(quote.services) = 'array'
                                                               then quote.services else '[]'::jsonb end) s
                                where jsonb_typeof(s) = 'object'), 0), 2)
        into v_subtotal;
    v_discount := round(coalesce(quote.discount_pct, 0) * v_subtotal / 100, 2);
    v_vat := round(coalesce(quote.vat_rate, 0) * (v_subtotal - v_discount) / 100, 2);
    update public.quotes
        set subtotal = v_subtotal, discount = v_discount, vat = v_vat, total = round(v_subtotal - v_discount + v_vat, 2)
        where id = p_quote;
end
$$;

-- A "draft" quote with the client's id, its company's defaults (VAT rate, language from the
-- company's locale, terms as notes, valid for quote_valid_days, 15 when unset) and its number.
-- Runs as its owner: quotes are made here alone, no request inserts one.
create or replace function public.create_quote_with_id(p_id uuid, p_company uuid, p_customer uuid, p_title text)
    returns uuid
    language plpgsql security definer set search_path = ''
    as $$
declare
    company public.companies;
begin
    perform private.procedure_role('create_quote_with_id', p_company);
    -- A customer of another company is as missing as one that does not exist.
    if p_customer is not null and not exists (select 1 from public.customers where id = p_customer and company_id = p_company) then
        raise exception 'insert or update on table "quotes" violates foreign key constraint "quotes_customer_id_fkey"'
            using errcode = '23503';
    end if;
    select * into company from public.companies where id = p_company;
    insert into public.quotes (id, company_id, customer_id, title, status, vat_rate, language, notes, valid_until)
        values (p_id, p_company, p_customer, p_title, 'draft', coalesce(company.vat_rate, 18), coalesce(company.locale, 'sq'),
                company.quote_terms, private.today() + coalesce(company.quote_valid_days, 15));
    return p_id;
end
$$;

-- Runs as its owner: positions are written by the procedures only.
create or replace function public.recalc_quote(p_quote uuid) returns void
    language plpgsql security definer set search_path = ''
    as $$
begin
    perform private.quote_company(p_quote, 'recalc_quote');
    perform private.recalc_quote(p_quote);
end
$$;

-- A row given as JSON and stamped with its edit's time (updated_at), made ready to be merged over
-- the stored row: a column whose own last edit (the stored edited_at) is later than the edit keeps
-- its stored value, every other column takes the edit's value and time, and the row keeps the
-- later of the two times. The key columns pass as given. Without a time the row passes as it is.
create or replace function private.unless_newer(p_row jsonb, p_stored jsonb, p_keys text[]) returns jsonb
    language plpgsql stable set search_path = ''
    as $$
declare
    stamp timestamptz := (p_row ->> 'updated_at')::timestamptz;
    stored_at timestamptz := (p_stored ->> 'updated_at')::timestamptz;
    edited jsonb := case when jsonb_typeof(p_stored -> 'edited_at') = 'object' then p_stored -> 'edited_at' else '{}'::jsonb end;
    rest jsonb := '{}'::jsonb;
    name text;
begin
    if stamp is null then
        return p_row;
    end if;
    for name in select k from jsonb_object_keys(p_row) k where k not in ('updated_at', 'edited_at') loop
        if not name = any (p_keys) and stored_at > stamp and (edited ->> name)::timestamptz > stamp then
            -- The stored value stays: the row is merged whole, so a replay older than every
            -- column it carries changes nothing rather than failing for a missing value.
            rest := rest || jsonb_build_object(name, p_stored -> name);
            continue;
        end if;
        rest := rest || jsonb_build_object(name, p_row -> name);
        if not name = any (p_keys) then
            edited := edited || jsonb_build_object(name, p_row -> 'updated_at');
        end if;
    end loop;
    return rest || jsonb_build_object('edited_at', edited,
                                      'updated_at', case when stored_at > stamp then p_stored -> 'updated_at' else p_row -> 'updated_at' end);
end
$$;

-- A quote's positions labelled "P1", "P2", … in their order, with sort 0, 1, …; only the rows
-- whose label or sort changes are written. The caller holds the quote's lock and runs as the owner.
create or replace function private.renumber_items(p_quote uuid, p_company uuid) returns void
    language plpgsql set search_path = ''
    as $$
begin
    update public.quote_items i
        set position = 'P' || o.place, sort = o.place - 1
        from (select id, row_number() over (order by coalesce(sort, 0), created_at, id) as place
                  from public.quote_items where quote_id = p_quote and company_id = p_company) o
        where i.id = o.id and (i.position is distinct from 'P' || o.place or i.sort is distinct from o.place - 1);
end
$$;

-- A position and its cost row in one step, then the totals. The cost row is merged without being
-- read back, so every member saves positions while costs stay readable only by the roles that
-- see costs: this is why it runs as its owner. A replayed edit older than the stored rows sets
-- only the columns no later edit has set, of the position and of its cost row alike. The
-- position's label and place are the backend's: a new position comes last with the next label
-- (whoever adds it, in whatever order the saves arrive), an existing one keeps both. A new
-- position is saved with a label (any: it is only the caller's proposal); a save without one is a
-- change of a position the caller had, refused (P0002) when it is not there. A position that was
-- deleted stays deleted: a save of its id is refused (P0002) however late it arrives and whatever
-- label it carries.
create or replace function public.save_quote_item(p_quote uuid, p_item jsonb, p_cost jsonb) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    company uuid;
    v_item uuid;
    stored public.quote_items;
    stored_cost public.quote_item_costs;
    rest jsonb;
    cost jsonb;
    taken integer;
    highest numeric;
    next_sort integer;
begin
    perform private.caller();
    if p_quote is null or jsonb_typeof(p_item) is distinct from 'object'
       or (p_cost is not null and jsonb_typeof(p_cost) not in ('object', 'null')) then
        raise exception 'a quote, a position object and a cost object or null are needed' using errcode = '22023';
    end if;
    v_item := (p_item ->> 'id')::uuid;
    if v_item is null or (p_item ->> 'quote_id') is distinct from p_quote::text then
        raise exception 'the position needs its id and the quote''s id' using errcode = '22023';
    end if;
    -- A quote that is missing, or another company's, is the position's missing parent.
    select company_id into company from public.quotes where id = p_quote;
    perform private.procedure_role('save_quote_item', company, '23503',
        'insert or update on table "quote_items" violates foreign key constraint "quote_items_quote_id_fkey"');
    -- A row that names no company is of the quote's (a change of some columns of a position).
    if p_item ? 'company_id' and (p_item ->> 'company_id') is distinct from company::text then
        raise exception 'the position belongs to another company' using errcode = '42501';
    end if;
    -- One save or delete of the quote's positions at a time: the labels are counted under it.
    perform 1 from public.quotes where id = p_quote for no key update;
    select * into stored from public.quote_items where id = v_item;
    if found and (stored.quote_id <> p_quote or stored.company_id <> company) then
        raise exception 'the position belongs to another quote' using errcode = '42501';
    end if;
    if jsonb_typeof(p_cost) = 'object'
       and ((p_cost ->> 'item_id') is distinct from v_item::text or (p_cost ->> 'company_id') is distinct from company::text) then
        raise exception 'the cost row belongs to another position' using errcode = '42501';
    end if;
    -- Read after the quote's lock: a delete that came first has left its trace.
    if stored.id is null
       and (not p_item ? 'position' or exists (select 1 from private.deleted_quote_items d where d.id = v_item)) then
        raise exception 'the position was deleted' using errcode = 'P0002';
    end if;
    rest := (p_item - 'position' - 'sort' - 'edited_at') || jsonb_build_object('company_id', company);
    if stored.id is null then
        select count(*), max(substring(i.position from '^P([0-9]+)$')::numeric), max(i.sort) + 1
            into taken, highest, next_sort
            from public.quote_items i where i.quote_id = p_quote and i.company_id = company;
        rest := rest || jsonb_build_object('position', 'P' || (greatest(taken, coalesce(highest, 0)) + 1),
                                           'sort', greatest(taken, coalesce(next_sort, 0)));
    else
        rest := rest || jsonb_build_object('position', stored.position, 'sort', stored.sort);
    end if;
    rest := private.unless_newer(rest, case when stored.id is null then null else to_jsonb(stored) end,
                                 array['id', 'quote_id', 'company_id', 'position', 'sort']);
    perform private.merge_row('quote_items', 'id', rest);
    if jsonb_typeof(p_cost) = 'object' then
        select * into stored_cost from public.quote_item_costs where item_id = v_item;
        -- The cost row is part of the position's edit and carries its time.
        cost := p_cost - 'updated_at' - 'edited_at';
        if jsonb_typeof(p_item -> 'updated_at') = 'string' then
            cost := cost || jsonb_build_object('updated_at', p_item -> 'updated_at');
        end if;
        cost := private.unless_newer(cost, case when stored_cost.item_id is null then null else to_jsonb(stored_cost) end,
                                     array['item_id', 'company_id']);
        perform private.merge_row('quote_item_costs', 'item_id', cost);
    end if;
    perform private.recalc_quote(p_quote);
end
$$;

-- Deletes a position of the quote and labels the rest again in their order, then the totals; a
-- position that is gone already is no failure (a repeat finds it so). Answers whether this call
-- deleted it; the deleted id stays behind (keep_deleted_items). For the roles that have quotes;
-- runs as its owner, since positions are written by the procedures only.
create or replace function public.delete_quote_item(p_quote uuid, p_item uuid) returns boolean
    language plpgsql security definer set search_path = ''
    as $$
declare
    company uuid;
    deleted boolean;
begin
    company := private.quote_company(p_quote, 'delete_quote_item');
    perform 1 from public.quotes where id = p_quote for no key update;
    delete from public.quote_items where id = p_item and quote_id = p_quote and company_id = company;
    deleted := found;
    perform private.renumber_items(p_quote, company);
    perform private.recalc_quote(p_quote);
    return deleted;
end
$$;

-- Every deleted position leaves its id behind, also one deleted with its quote or its company, so
-- that no late save makes it again (save_quote_item). The trace is the backend's own: this runs
-- as its owner.
create or replace function private.keep_deleted_items() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
begin
    insert into private.deleted_quote_items (id, company_id, quote_id)
        select id, company_id, quote_id from gone
        on conflict (id) do nothing;
    return null;
end
$$;

create trigger keep_deleted_items after delete on public.quote_items
    referencing old table as gone for each statement execute function private.keep_deleted_items();

-- Spreads a new total over the positions (their unit prices and add-on lines, marked as set by
-- hand) and the services, then recalculates.
create or replace function private.scaled_prices(p_lines jsonb, p_factor numeric) returns jsonb
    language sql immutable
    as $$
    select case when jsonb_typeof(p_lines) <> 'array' then p_lines else
        coalesce((select jsonb_agg(case when jsonb_typeof(line) = 'object' and jsonb_typeof(line -> 'price') = 'number'
                                        then jsonb_set(line, '{price}', to_jsonb(round((line ->> 'price')::numeric * p_factor, 2)))
                                        else line end order by position)
                    from jsonb_array_elements(p_lines) with ordinality t(line, position)), '[]'::jsonb) end
$$;

-- For the roles that have quotes; runs as its owner, since positions are written by the
-- procedures only.
create or replace function public.set_quote_total(p_quote uuid, p_total numeric) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    quote public.quotes;
    keep numeric;
    factor numeric;
begin
    perform private.quote_company(p_quote, 'set_quote_total');
    perform private.recalc_quote(p_quote);
    select * into quote from public.quotes where id = p_quote;
    keep := (1 - coalesce(quote.discount_pct, 0) / 100) * (1 + coalesce(quote.vat_rate, 0) / 100);
    if not coalesce(quote.subtotal, 0) > 0 or not keep > 0 or not coalesce(p_total, 0) > 0 then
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

-- The prefix of a company's unit codes, given once: "C" and one more than the highest prefix
-- given so far. One company at a time takes one (the lock is held to the end of the transaction),
-- and the key on the prefix stands behind it.
create or replace function private.unit_prefix(p_company uuid) returns text
    language plpgsql security definer set search_path = ''
    as $$
declare
    given text;
begin
    select prefix into given from private.unit_prefixes where company_id = p_company;
    if given is not null then
        return given;
    end if;
    perform pg_advisory_xact_lock(hashtext('private.unit_prefixes'));
    -- A statement of its own after the lock: it sees a prefix given meanwhile.
    select prefix into given from private.unit_prefixes where company_id = p_company;
    if given is not null then
        return given;
    end if;
    insert into private.unit_prefixes (company_id, prefix)
        select p_company, 'C' || (coalesce(max(substring(prefix from 2)::integer), 0) + 1) from private.unit_prefixes
        returning prefix into given;
    return given;
end
$$;

-- A "new" production order of the quote's customer: one order position per quote position (its
-- design, bill of materials and sort) and one unit per piece, coded
-- "<company prefix>-<order number>-<position>-<serial>" ("C2-P-0001-P1-1"): order numbers restart
-- per company, the prefix keeps the code unique across the backend. The quote becomes
-- "converted". The order takes the client-made id p_order, so that a repeat of the same call (its
-- answer lost) answers the order it made; a quote converted by another call is
-- "already_converted". Orders and units are the backend's own rows, so this runs as its owner.
create or replace function public.quote_to_order(p_quote uuid, p_order uuid) returns uuid
    language plpgsql security definer set search_path = ''
    as $$
declare
    quote public.quotes;
    new_order public.orders;
    item record;
    order_item uuid;
    prefix text;
begin
    perform private.quote_company(p_quote, 'quote_to_order');
    select * into quote from public.quotes where id = p_quote for no key update;
    if quote.status = 'converted' then
        if exists (select 1 from public.orders o where o.id = p_order and o.quote_id = quote.id) then
            return p_order;
        end if;
        raise exception 'already_converted' using errcode = 'P0001';
    end if;
    prefix := private.unit_prefix(quote.company_id);
    insert into public.orders (id, company_id, customer_id, quote_id)
        values (coalesce(p_order, gen_random_uuid()), quote.company_id, quote.customer_id, quote.id)
        returning * into new_order;
    for item in
        select i.*, c.bom as cost_bom
            from public.quote_items i
            left join public.quote_item_costs c on c.item_id = i.id and c.company_id = i.company_id
            where i.quote_id = quote.id and i.company_id = quote.company_id
            order by coalesce(i.sort, 0), i.created_at, i.id
    loop
        insert into public.order_items (company_id, order_id, quote_item_id, position, kind, name, qty, design, bom, unit_price, sort)
            values (quote.company_id, new_order.id, item.id, item.position, item.kind, item.name, item.qty, item.design,
                    coalesce(item.cost_bom, '[]'::jsonb), item.unit_price, item.sort)
            returning id into order_item;
        insert into public.units (company_id, order_item_id, code, serial)
            select quote.company_id, order_item, prefix || '-' || new_order.number || '-' || item.position || '-' || serial, serial
                from generate_series(1, item.qty) serial;
    end loop;
    update public.quotes set status = 'converted' where id = quote.id;
    return new_order.id;
end
$$;

-- Sets a unit's stage, found by its code alone (codes are unique across the backend, those made
-- before the prefix included); its position and its order follow their least advanced unit. Only
-- the roles with the production module move stages. Scans of one order take turns on the order's
-- row, and each sums up after its turn came: two units scanned at once leave the order where both
-- have gone.
create or replace function public.scan_unit(p_code text, p_status text) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    stages constant text[] := array['new', 'materials', 'cutting', 'welding', 'cleaning', 'assembly',
                                    'beads', 'glazing', 'ready', 'installing', 'done'];
    unit public.units;
    v_order uuid;
    least_stage integer;
begin
    if not (p_status = any (stages) or p_status = 'cancelled') then
        raise exception 'unknown status' using errcode = '22023';
    end if;
    -- Codes run in sequence: another company's unit answers as a code nobody was given, so that
    -- nobody counts another company's orders.
    select * into unit from public.units where code = p_code;
    perform private.procedure_role('scan_unit', unit.company_id, 'P0002', 'unit not found');
    select i.order_id into v_order from public.order_items i where i.id = unit.order_item_id;
    perform 1 from public.orders where id = v_order for no key update;
    update public.units set status = p_status where id = unit.id;
    select coalesce(min(array_position(stages, u.status)), array_length(stages, 1)) into least_stage
        from public.units u where u.order_item_id = unit.order_item_id and u.company_id = unit.company_id;
    update public.order_items set status = stages[least_stage] where id = unit.order_item_id;
    select coalesce(min(array_position(stages, u.status)), array_length(stages, 1)) into least_stage
        from public.order_items i join public.units u on u.order_item_id = i.id and u.company_id = i.company_id
        where i.order_id = v_order and i.company_id = unit.company_id;
    update public.orders set status = stages[least_stage] where id = v_order;
end
$$;

revoke all on function public.create_quote_with_id(uuid, uuid, uuid, text), public.recalc_quote(uuid),
    public.save_quote_item(uuid, jsonb, jsonb), public.delete_quote_item(uuid, uuid), public.set_quote_total(uuid, numeric),
    public.quote_to_order(uuid, uuid), public.scan_unit(text, text) from public;
grant execute on function public.create_quote_with_id(uuid, uuid, uuid, text), public.recalc_quote(uuid),
    public.save_quote_item(uuid, jsonb, jsonb), public.delete_quote_item(uuid, uuid), public.set_quote_total(uuid, numeric),
    public.quote_to_order(uuid, uuid), public.scan_unit(text, text) to authenticated, service_role;
revoke all on all functions in schema private from public;
-- What the procedures that run as the caller use; merge_row writes past row security and stays
-- with the owner.
grant execute on function private.caller(), private.procedure_role(text, uuid, text, text), private.quote_company(uuid, text),
    private.number_or(jsonb, numeric) to authenticated, service_role;
