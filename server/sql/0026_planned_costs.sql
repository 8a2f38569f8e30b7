-- Planned costs that are never wrong and never reach a role that may not see them. A position's
-- add-on lines are stored without their costs: the position is read by every role with quotes and
-- by the customer's portal. A planned cost goes only with the design it was priced for: a save that
-- changes a position's design, add-ons or quantity leaves its cost unknown unless it brings the
-- cost of what is then stored, and a cost brought with a design that was not stored (an older edit
-- replayed) is not taken. The roles that see costs price the positions that have none (the
-- configurator's pricing runs in their program, not in the database) and store each cost once
-- with fill_item_costs, only while the position is still priced as they read it. A planned cost of
-- 0 stood for an unknown one in earlier versions: it becomes unknown, to be priced.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0026_planned_costs');

-- The table of who calls each procedure gains its line; the lines written before stay as they are.
alter function private.procedure_roles() rename to procedure_roles_before_planned_costs;
create function private.procedure_roles() returns table (name text, checks text, roles text[])
    language sql immutable set search_path = ''
    as $$
    select * from private.procedure_roles_before_planned_costs()
    union all
    values ('fill_item_costs', 'roles', '{owner,admin,accountant}'::text[])
$$;

-- A position's add-on lines without their costs; anything that is not a list of lines as it is.
create function private.extras_without_costs(p_extras jsonb) returns jsonb
    language sql immutable set search_path = ''
    as $$
    select case when jsonb_typeof(p_extras) = 'array' then
        (select coalesce(jsonb_agg(case when jsonb_typeof(line) = 'object' then line - 'cost' else line end order by place), '[]'::jsonb)
             from jsonb_array_elements(p_extras) with ordinality as lines(line, place))
        else p_extras end
$$;

-- What prices a position (its design with the meta inside it, its add-on lines and its quantity)
-- of a row given as JSON; a missing column is null.
create function private.priced_part(p_row jsonb) returns jsonb
    language sql immutable set search_path = ''
    as $$
    select jsonb_build_object('design', p_row -> 'design', 'extras', p_row -> 'extras', 'qty', p_row -> 'qty')
$$;

-- Whether a row given as JSON brings all that prices a position.
create function private.brings_pricing(p_row jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select jsonb_typeof(p_row) = 'object' and p_row ? 'design' and p_row ? 'extras' and p_row ? 'qty'
$$;

-- A text as a uuid, or null when it is none.
create function private.uuid_or_null(p_text text) returns uuid
    language plpgsql immutable set search_path = ''
    as $$
begin
    return p_text::uuid;
exception when invalid_text_representation then
    return null;
end
$$;

-- Positions stored before keep no cost in their add-on lines. (The row's edit time is not changed,
-- so its columns' edit times stay as they were.)
update public.quote_items set extras = private.extras_without_costs(extras)
    where jsonb_typeof(extras) = 'array' and extras is distinct from private.extras_without_costs(extras);
-- A cost of 0 stored for an unknown one (earlier versions wrote 0 when the saver knew no cost).
update public.quote_item_costs set unit_cost = null where unit_cost = 0;

-- The save as it was becomes the step that merges the rows; save_quote_item wraps it.
alter function public.save_quote_item(uuid, jsonb, jsonb) set schema private;
alter function private.save_quote_item(uuid, jsonb, jsonb) rename to save_quote_item_rows;
revoke all on function private.save_quote_item_rows(uuid, jsonb, jsonb) from public, anon, authenticated;

-- A position and its cost row in one step, then the totals, as before (save_quote_item_rows), with
-- the add-on lines' costs left out and the planned cost kept with the design it was priced for.
-- After the rows are merged (each column unless a later edit set it): when what prices the
-- position changed, its cost row is the save's own (its unit cost, unknown when it brought none,
-- and its bill) if what the save brought of its design, add-ons and quantity is what is stored
-- now, and unknown otherwise; when nothing that prices it changed, the stored cost stays unless
-- the save brought one for what is stored, and a bill brought with a design that was not stored
-- (an older edit replayed) is not taken. The position and its cost as they stood are read under
-- the quote's lock, which the save takes again, and only for a caller the save lets in: it
-- refuses every other one itself, before it locks anything.
create function public.save_quote_item(p_quote uuid, p_item jsonb, p_cost jsonb) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    item jsonb := p_item;
    company uuid;
    v_item uuid;
    before_item jsonb;
    before_cost jsonb;
    after_item jsonb;
    after_cost jsonb;
    changed boolean;
    applied boolean;
    brought jsonb;
    stamp jsonb;
    fix jsonb := '{}'::jsonb;
    edited jsonb;
    column_name text;
begin
    if jsonb_typeof(p_item) = 'object' and p_item ? 'extras' then
        item := jsonb_set(p_item, '{extras}', private.extras_without_costs(p_item -> 'extras'));
    end if;
    select q.company_id into company from public.quotes q where q.id = p_quote;
    if company is not null and jsonb_typeof(item) = 'object'
       and private.role_in(company) = any ((select r.roles from private.procedure_roles() r where r.name = 'save_quote_item')::text[]) then
        v_item := private.uuid_or_null(item ->> 'id');
        if v_item is not null then
            perform 1 from public.quotes where id = p_quote for no key update;
            select to_jsonb(i) into before_item from public.quote_items i
                where i.id = v_item and i.quote_id = p_quote and i.company_id = company;
            select to_jsonb(c) into before_cost from public.quote_item_costs c where c.item_id = v_item;
        end if;
    end if;
    perform private.save_quote_item_rows(p_quote, item, p_cost);
    if before_item is null then
        return;
    end if;
    select to_jsonb(i) into after_item from public.quote_items i where i.id = v_item;
    select to_jsonb(c) into after_cost from public.quote_item_costs c where c.item_id = v_item;
    if after_item is null or after_cost is null then
        return;
    end if;
    changed := private.priced_part(before_item) is distinct from private.priced_part(after_item);
    applied := not exists (select 1 from unnest(array['design', 'extras', 'qty']) k
                               where item ? k and (item -> k) is distinct from (after_item -> k));
    brought := case when jsonb_typeof(p_cost) = 'object' then p_cost -> 'unit_cost' end;
    stamp := private.edit_time(item -> 'updated_at');
    edited := case when jsonb_typeof(after_cost -> 'edited_at') = 'object' then after_cost -> 'edited_at' else '{}'::jsonb end;
    if changed then
        fix := jsonb_build_object('unit_cost', case when applied and jsonb_typeof(brought) = 'number' then brought else 'null'::jsonb end);
        if applied and jsonb_typeof(p_cost) = 'object' and p_cost ? 'bom' then
            fix := fix || jsonb_build_object('bom', p_cost -> 'bom');
        end if;
        if stamp is not null and jsonb_typeof(stamp) <> 'null' then
            for column_name in select jsonb_object_keys(fix) loop
                edited := edited || jsonb_build_object(column_name, stamp);
            end loop;
        end if;
    else
        if not (applied and jsonb_typeof(brought) = 'number') then
            fix := fix || jsonb_build_object('unit_cost', coalesce(before_cost -> 'unit_cost', 'null'::jsonb));
        end if;
        if not applied then
            fix := fix || jsonb_build_object('bom', coalesce(before_cost -> 'bom', '[]'::jsonb));
        end if;
        for column_name in select jsonb_object_keys(fix) loop
            if jsonb_typeof(before_cost -> 'edited_at') = 'object' and (before_cost -> 'edited_at') ? column_name then
                edited := edited || jsonb_build_object(column_name, before_cost -> 'edited_at' -> column_name);
            else
                edited := edited - column_name;
            end if;
        end loop;
    end if;
    if not exists (select 1 from jsonb_each(fix) f where f.value is distinct from after_cost -> f.key)
       and edited is not distinct from after_cost -> 'edited_at' then
        return;
    end if;
    update public.quote_item_costs c
        set unit_cost = case when fix ? 'unit_cost' then (fix ->> 'unit_cost')::numeric else c.unit_cost end,
            bom = case when fix ? 'bom' then fix -> 'bom' else c.bom end,
            edited_at = edited
        where c.item_id = v_item;
end
$$;

-- The planned costs that a role seeing costs priced for positions of its company that had none.
-- Each entry {"item_id", "design", "extras", "qty", "unit_cost", "bom"} is stored only while the
-- position is still priced from exactly that design, those add-ons and that quantity and its cost
-- is still unknown: a cost is stored once, never over a known one, never for a changed position.
-- The bill is taken only where the position has none. The quotes of the positions are locked in
-- one order before anything is read, as a position's save locks its quote. Answers the ids of the
-- positions whose cost was stored. Runs as its owner: cost rows are written by procedures alone.
create function public.fill_item_costs(p_company uuid, p_costs jsonb) returns jsonb
    language plpgsql security definer set search_path = ''
    as $$
declare
    entry jsonb;
    item public.quote_items;
    stored public.quote_item_costs;
    priced jsonb;
    filled jsonb := '[]'::jsonb;
    edited jsonb;
    take_bom boolean;
begin
    perform private.procedure_role('fill_item_costs', p_company);
    if jsonb_typeof(p_costs) is distinct from 'array' or jsonb_array_length(p_costs) > 1000 then
        raise exception 'a list of at most 1000 costs is needed' using errcode = '22023';
    end if;
    if exists (select 1 from jsonb_array_elements(p_costs) e
                   where jsonb_typeof(e) <> 'object' or jsonb_typeof(e -> 'item_id') is distinct from 'string'
                      or jsonb_typeof(e -> 'unit_cost') is distinct from 'number') then
        raise exception 'each cost needs its position and a unit cost' using errcode = '22023';
    end if;
    perform 1 from public.quotes q
        where q.company_id = p_company
          and q.id in (select i.quote_id from public.quote_items i
                           where i.company_id = p_company
                             and i.id in (select (e ->> 'item_id')::uuid from jsonb_array_elements(p_costs) e))
        order by q.id
        for no key update;
    for entry in select e from jsonb_array_elements(p_costs) e loop
        select * into item from public.quote_items i where i.id = (entry ->> 'item_id')::uuid and i.company_id = p_company;
        continue when item.id is null;
        priced := entry || jsonb_build_object('extras', private.extras_without_costs(entry -> 'extras'));
        continue when not private.brings_pricing(entry) or private.priced_part(priced) <> private.priced_part(to_jsonb(item));
        select * into stored from public.quote_item_costs c where c.item_id = item.id;
        continue when stored.item_id is not null and stored.unit_cost is not null;
        take_bom := stored.item_id is null or jsonb_typeof(stored.bom) is distinct from 'array' or jsonb_array_length(stored.bom) = 0;
        edited := case when jsonb_typeof(stored.edited_at) = 'object' then stored.edited_at else '{}'::jsonb end
                  || jsonb_build_object('unit_cost', now());
        if take_bom then
            edited := edited || jsonb_build_object('bom', now());
        end if;
        insert into public.quote_item_costs (item_id, company_id, unit_cost, bom, updated_at, edited_at)
            values (item.id, p_company, (entry ->> 'unit_cost')::numeric,
                    case when take_bom then coalesce(entry -> 'bom', '[]'::jsonb) else stored.bom end, now(), edited)
            on conflict (item_id) do update
                set unit_cost = excluded.unit_cost, bom = excluded.bom, updated_at = excluded.updated_at,
                    edited_at = excluded.edited_at;
        filled := filled || to_jsonb(item.id);
    end loop;
    return filled;
end
$$;

revoke all on function private.procedure_roles(), private.procedure_roles_before_planned_costs(),
    private.extras_without_costs(jsonb), private.priced_part(jsonb), private.brings_pricing(jsonb), private.uuid_or_null(text)
    from public, anon, authenticated;
revoke all on function public.save_quote_item(uuid, jsonb, jsonb), public.fill_item_costs(uuid, jsonb) from public;
grant execute on function public.save_quote_item(uuid, jsonb, jsonb), public.fill_item_costs(uuid, jsonb)
    to authenticated, service_role;
