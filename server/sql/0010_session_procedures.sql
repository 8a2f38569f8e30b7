-- What the start, the session and the notification bell call.

-- Records that the caller opened the program (with the company only when the caller is an
-- active member of it).
create or replace function public.track_open(p_company uuid, p_platform text, p_version text) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    caller uuid := private.caller();
begin
    insert into private.app_opens (user_id, company_id, platform, build)
        values (caller, case when private.role_in(p_company) is not null then p_company end, p_platform, p_version);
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
