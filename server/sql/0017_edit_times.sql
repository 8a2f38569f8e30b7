-- Edit times are the backend's. Each edit of a quote, a position or a position's cost row carries
-- the time it was made (updated_at), and each column keeps the time of its last edit (edited_at),
-- so that an edit replayed late sets only the columns no later edit has set. A computer whose
-- clock runs ahead would win over a colleague's later edit, and an infinity would hold a column
-- for good; so the backend takes no time later than its own clock (a later one counts as the
-- moment the edit arrives) and refuses one that is no time or is infinite (22007, as a time the
-- database cannot read).

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0017_edit_times');

-- An edit's time given as a JSON value (a row's updated_at, a column's in edited_at): the value
-- itself, or now() when it is later; null passes.
create or replace function private.edit_time(p_value jsonb) returns jsonb
    language plpgsql stable set search_path = ''
    as $$
declare
    given text := p_value #>> '{}';
    at timestamptz := given::timestamptz;
begin
    if at is null then
        return p_value;
    end if;
    if not isfinite(at) then
        raise exception 'invalid input syntax for type timestamp with time zone: "%"', given using errcode = '22007';
    end if;
    return case when at > now() then to_jsonb(now()) else p_value end;
end
$$;

-- As before (0006), with the edit's time taken as the backend takes it.
create or replace function private.unless_newer(p_row jsonb, p_stored jsonb, p_keys text[]) returns jsonb
    language plpgsql stable set search_path = ''
    as $$
declare
    stamp_value jsonb := private.edit_time(p_row -> 'updated_at');
    stamp timestamptz := stamp_value #>> '{}';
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
            edited := edited || jsonb_build_object(name, stamp_value);
        end if;
    end loop;
    return rest || jsonb_build_object('edited_at', edited,
                                      'updated_at', case when stored_at > stamp then p_stored -> 'updated_at' else stamp_value end);
end
$$;

-- The same rule for a write of any caller: the row's updated_at and the times in its edited_at,
-- where the write sets them. Runs before stamp_edits (triggers of one event run in the order of
-- their names), which stamps the changed columns with the row's time as it stands then.
create or replace function private.keep_edit_times() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
begin
    if new.updated_at is not null and (tg_op = 'INSERT' or new.updated_at is distinct from old.updated_at) then
        if not isfinite(new.updated_at) then
            raise exception 'invalid input syntax for type timestamp with time zone: "%"', new.updated_at using errcode = '22007';
        end if;
        new.updated_at := least(new.updated_at, now());
    end if;
    if jsonb_typeof(new.edited_at) = 'object' and (tg_op = 'INSERT' or new.edited_at is distinct from old.edited_at) then
        new.edited_at := coalesce((select jsonb_object_agg(key, private.edit_time(value)) from jsonb_each(new.edited_at)), '{}'::jsonb);
    end if;
    return new;
end
$$;

-- What earlier versions stored: a time later than now (or an infinity) stands for now, one that
-- is no time (or minus infinity) is dropped, so that the column's next edit sets it.
create or replace function private.repaired_edit_times(p_edited jsonb) returns jsonb
    language plpgsql stable set search_path = ''
    as $$
declare
    repaired jsonb := '{}'::jsonb;
    entry record;
    at timestamptz;
begin
    if jsonb_typeof(p_edited) is distinct from 'object' then
        return p_edited;
    end if;
    for entry in select key, value from jsonb_each(p_edited) loop
        begin
            at := (entry.value #>> '{}')::timestamptz;
        exception when others then
            continue;
        end;
        if at is null or at = '-infinity' then
            continue;
        end if;
        repaired := repaired || jsonb_build_object(entry.key, case when at > now() then to_jsonb(now()) else entry.value end);
    end loop;
    return repaired;
end
$$;

create or replace function private.repair_edit_times() returns void
    language plpgsql set search_path = ''
    as $$
declare
    name text;
begin
    foreach name in array array['quotes', 'quote_items', 'quote_item_costs'] loop
        execute format('update public.%I set updated_at = case when updated_at > now() then now() end'
                       ' where updated_at > now() or updated_at = ''-infinity''', name);
        execute format('update public.%I set edited_at = private.repaired_edit_times(edited_at)'
                       ' where edited_at is distinct from private.repaired_edit_times(edited_at)', name);
    end loop;
end
$$;

select private.repair_edit_times();

create trigger keep_edit_times before insert or update on public.quotes
    for each row execute function private.keep_edit_times();
create trigger keep_edit_times before insert or update on public.quote_items
    for each row execute function private.keep_edit_times();
create trigger keep_edit_times before insert or update on public.quote_item_costs
    for each row execute function private.keep_edit_times();

revoke all on function private.edit_time(jsonb), private.keep_edit_times(), private.repaired_edit_times(jsonb),
    private.repair_edit_times() from public;
