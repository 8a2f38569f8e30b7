-- What a write keeps whoever makes it, as the local backend keeps it (RestTables::applyWriteRules
-- and raiseEvents): a row stays with its company and a membership with its user; a company's
-- status is set by the operators' procedure only; a measurement sent to the office keeps its
-- lines and sent state; a stock move's actor is its writer; and a sent measurement tells the
-- office. Also how a member leaves a company.

-- Columns an update leaves as they are (the trigger's arguments): 42501 for a change.
create or replace function private.keep_columns() returns trigger
    language plpgsql set search_path = ''
    as $$
declare
    kept text;
begin
    foreach kept in array tg_argv loop
        if to_jsonb(new) -> kept is distinct from to_jsonb(old) -> kept then
            raise exception 'column "%" of table "%" cannot be changed', kept, tg_table_name using errcode = '42501';
        end if;
    end loop;
    return new;
end
$$;

-- Columns that only the backend's procedures change (running as their owner): a request, of a
-- signed-in user or of the anonymous role, that changes one is refused (42501).
create or replace function private.keep_columns_from_requests() returns trigger
    language plpgsql set search_path = ''
    as $$
declare
    kept text;
begin
    if current_user not in ('authenticated', 'anon') then
        return new;
    end if;
    foreach kept in array tg_argv loop
        if to_jsonb(new) -> kept is distinct from to_jsonb(old) -> kept then
            raise exception 'column "%" of table "%" is not changed by a request', kept, tg_table_name using errcode = '42501';
        end if;
    end loop;
    return new;
end
$$;

-- A measurement sent to the office keeps its lines and its sent state (everything but what
-- follows): 42501 for a change of them. The quote made from it is linked afterwards, and its
-- agenda columns stay the planners' (row security says who), with a customer (23502 without).
create or replace function private.keep_sent_measurement() returns trigger
    language plpgsql set search_path = ''
    as $$
declare
    agenda constant text[] := array['customer_id', 'starts_at', 'ends_at', 'address', 'notes', 'assignees'];
begin
    if old.sent_at is null then
        return new;
    end if;
    if (to_jsonb(new) - agenda - 'quote_id') is distinct from (to_jsonb(old) - agenda - 'quote_id') then
        raise exception 'a row of table "%" whose sent_at is set cannot be changed', tg_table_name using errcode = '42501';
    end if;
    if new.customer_id is null and (to_jsonb(new) - 'quote_id') is distinct from (to_jsonb(old) - 'quote_id') then
        raise exception 'null value in column "customer_id" of relation "%" violates not-null constraint', tg_table_name
            using errcode = '23502';
    end if;
    return new;
end
$$;

-- The column (the argument) of a user's new row holds that user, whatever the request said.
create or replace function private.stamp_caller() returns trigger
    language plpgsql set search_path = ''
    as $$
begin
    if auth.uid() is not null then
        new := jsonb_populate_record(new, jsonb_build_object(tg_argv[0], auth.uid()));
    end if;
    return new;
end
$$;

-- A row stays with its company, in every table that has one.
do $$
declare
    owned text;
begin
    for owned in select c.table_name from information_schema.columns c
                     join information_schema.tables t on t.table_schema = c.table_schema and t.table_name = c.table_name
                     where c.table_schema = 'public' and c.column_name = 'company_id' and t.table_type = 'BASE TABLE'
                     order by 1 loop
        execute format('create trigger keep_company before update on public.%I for each row execute function private.keep_columns(%L)',
                       owned, 'company_id');
    end loop;
end
$$;
create trigger keep_member before update on public.memberships
    for each row execute function private.keep_columns('user_id');
-- Suspending and reactivating is the operators' (admin_update_company).
create trigger keep_status before update on public.companies
    for each row execute function private.keep_columns_from_requests('status');
create trigger keep_sent_measurement before update on public.visits
    for each row execute function private.keep_sent_measurement();
create trigger stamp_actor before insert on public.stock_moves
    for each row execute function private.stamp_caller('actor');

-- A measurement sent to the office (inserted sent, or sent now) tells its company's office roles,
-- all but the sender, with a notification the program opens on the site measurements. Its data
-- names the visit and whom it measured (the contact, else the address; null for neither), from
-- which the program words it in each reader's language; title and body are for other readers.
create or replace function private.tell_measurement_sent() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
declare
    contact text;
begin
    if new.kind is distinct from 'measurement' or new.sent_at is null or (tg_op = 'UPDATE' and old.sent_at is not null) then
        return null;
    end if;
    contact := coalesce(nullif(btrim(new.contact_name, E' \t\n\r\f\v'), ''), nullif(btrim(new.address, E' \t\n\r\f\v'), ''));
    insert into public.notifications (user_id, company_id, kind, title, body, data)
        select m.user_id, new.company_id, 'measurement_sent', 'Measurement sent',
               format('The measurement of %s was sent to the office.', coalesce(contact, 'a customer')),
               jsonb_build_object('visit_id', new.id, 'contact', contact)
            from public.memberships m
            where m.company_id = new.company_id and m.is_active is true and m.role in ('owner', 'admin', 'sales')
              and m.user_id is distinct from auth.uid();
    return null;
end
$$;

create trigger tell_measurement_sent after insert or update on public.visits
    for each row execute function private.tell_measurement_sent();

-- The caller leaves a company: their membership goes, with nothing else. The owner cannot leave
-- (42501): the company keeps its owner. P0002 for a company the caller is no member of.
create or replace function public.leave_company(p_company uuid) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    caller uuid := private.caller();
    held text;
begin
    select role into held from public.memberships where company_id = p_company and user_id = caller for update;
    if not found then
        raise exception 'not a member of this company' using errcode = 'P0002';
    end if;
    if held = 'owner' then
        raise exception 'the owner cannot leave the company' using errcode = '42501';
    end if;
    delete from public.memberships where company_id = p_company and user_id = caller;
end
$$;

revoke all on function private.keep_columns(), private.keep_columns_from_requests(), private.keep_sent_measurement(),
    private.stamp_caller(), private.tell_measurement_sent() from public;
revoke all on function public.leave_company(uuid) from public;
grant execute on function public.leave_company(uuid) to authenticated, service_role;
