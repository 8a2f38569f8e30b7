-- An edit time before the program existed can only be wrong: a computer whose clock was never set
-- (it reads 1970 or 2000), or one that took such a time from a proxy's Date, would have its edit
-- stamped decades early, lose to every older edit and be overwritten by any late replay while its
-- user saw "Saved". The backend refuses such a time as it refuses an infinite one (22007), in a
-- row's updated_at and the times in its edited_at, through a table write and through
-- save_quote_item. The floor is 2024-01-01, before any real edit (the program's own clock takes
-- no Date before it either); an edit made offline and sent hours or days later is after it and is
-- taken. What earlier versions stored before the floor is dropped, as a time that is no time was
-- (0017): a column's time, so that the column's next edit sets it, and a row's.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0021_edit_time_floor');

-- The earliest edit time there can be.
create or replace function private.earliest_edit_time() returns timestamptz
    language sql immutable set search_path = ''
    as $$ select timestamptz '2024-01-01 00:00:00+00' $$;

-- As before (0017), with a time before the floor refused as an infinite one is.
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
    if at < private.earliest_edit_time() then
        raise exception 'edit time out of range: before 2024-01-01' using errcode = '22007';
    end if;
    return case when at > now() then to_jsonb(now()) else p_value end;
end
$$;

-- As before (0017), with a row's time before the floor refused as an infinite one is (the times
-- in edited_at through edit_time).
create or replace function private.keep_edit_times() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
begin
    if new.updated_at is not null and (tg_op = 'INSERT' or new.updated_at is distinct from old.updated_at) then
        if not isfinite(new.updated_at) then
            raise exception 'invalid input syntax for type timestamp with time zone: "%"', new.updated_at using errcode = '22007';
        end if;
        if new.updated_at < private.earliest_edit_time() then
            raise exception 'edit time out of range: before 2024-01-01' using errcode = '22007';
        end if;
        new.updated_at := least(new.updated_at, now());
    end if;
    if jsonb_typeof(new.edited_at) = 'object' and (tg_op = 'INSERT' or new.edited_at is distinct from old.edited_at) then
        new.edited_at := coalesce((select jsonb_object_agg(key, private.edit_time(value)) from jsonb_each(new.edited_at)), '{}'::jsonb);
    end if;
    return new;
end
$$;

-- As before (0017), and a time before the floor is dropped as one that is no time.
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
        if at is null or at < private.earliest_edit_time() then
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
                       ' where updated_at > now() or updated_at < private.earliest_edit_time()', name);
        execute format('update public.%I set edited_at = private.repaired_edit_times(edited_at)'
                       ' where edited_at is distinct from private.repaired_edit_times(edited_at)', name);
    end loop;
end
$$;

select private.repair_edit_times();

revoke all on function private.earliest_edit_time(), private.edit_time(jsonb), private.keep_edit_times(),
    private.repaired_edit_times(jsonb), private.repair_edit_times() from public;
