-- What the start, the session and the notification bell call.

-- Records that the caller opened the program (with the company only when the caller is an
-- active member of it), with the request's User-Agent (at most 512 characters; none when the
-- request has none), which the REST layer hands over among the request's headers.
create or replace function public.track_open(p_company uuid, p_platform text, p_version text) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    caller uuid := private.caller();
    agent text := left(nullif(nullif(current_setting('request.headers', true), '')::jsonb ->> 'user-agent', ''), 512);
begin
    insert into private.app_opens (user_id, company_id, platform, build, user_agent)
        values (caller, case when private.role_in(p_company) is not null then p_company end, p_platform, p_version, agent);
end
$$;

-- Whether the caller is one of the service's operators.
create or replace function public.is_platform_admin() returns boolean
    language sql stable set search_path = ''
    as $$ select private.is_operator() $$;

-- Stamps the caller's unread notifications as read (nobody changes notifications directly).
create or replace function public.mark_notifications_read() returns void
    language plpgsql security definer set search_path = ''
    as $$
begin
    update public.notifications set read_at = now() where user_id = private.caller() and read_at is null;
end
$$;

revoke all on function public.track_open(uuid, text, text), public.is_platform_admin(), public.mark_notifications_read()
    from public;
grant execute on function public.track_open(uuid, text, text), public.is_platform_admin(), public.mark_notifications_read()
    to authenticated, service_role;

-- Deletes the caller's account: refused ("transfer_ownership_first") while the caller is the only
-- active owner of a company with other active members. A company of which the caller is the last
-- active member goes with every row of it (its foreign keys cascade); then the caller's
-- memberships, profile and user of the sign-in service. A suspended company is the operators' to
-- settle: it neither holds the deletion back nor goes with it.
create or replace function public.delete_my_account() returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    caller uuid := private.caller();
    company uuid;
begin
    if exists (select 1 from public.memberships mine
                   where mine.user_id = caller and mine.is_active is true and mine.role = 'owner'
                     and mine.company_id in (select private.member_companies())
                     and exists (select 1 from public.memberships other
                                     where other.company_id = mine.company_id and other.user_id <> caller and other.is_active is true)
                     and not exists (select 1 from public.memberships other
                                         where other.company_id = mine.company_id and other.user_id <> caller
                                           and other.is_active is true and other.role = 'owner')) then
        raise exception 'transfer_ownership_first' using errcode = 'P0001';
    end if;
    for company in
        select mine.company_id from public.memberships mine
            where mine.user_id = caller and mine.is_active is true
              and mine.company_id in (select private.member_companies())
              and not exists (select 1 from public.memberships other
                                  where other.company_id = mine.company_id and other.user_id <> caller and other.is_active is true)
    loop
        delete from public.companies where id = company;
    end loop;
    delete from public.memberships where user_id = caller;
    delete from public.profiles where id = caller;
    delete from auth.users where id = caller;
end
$$;

revoke all on function public.delete_my_account() from public;
grant execute on function public.delete_my_account() to authenticated, service_role;
