-- The operator console: for the service's operators only (42501 for anyone else). Its messages
-- leave through outboxes that senders outside the database drain: e-mail through
-- private.mail_outbox, push notifications through private.push_outbox.

create table private.push_outbox (
    id uuid not null default gen_random_uuid() primary key,
    companies jsonb not null,
    title text not null,
    body text not null,
    created_at timestamptz not null default now(),
    sent_at timestamptz,
    error text
);

-- The messages the console sent, newest first in its overview.
create table private.console_messages (
    id uuid not null default gen_random_uuid() primary key,
    created_at timestamptz not null default now(),
    channel text not null,
    subject text not null,
    audience text,
    recipients integer not null
);

-- Requests sent from the public web page's contact form (the page adds them; the console lists
-- them).
create table private.contact_requests (
    id uuid not null default gen_random_uuid(),
    name text not null,
    company text,
    email text not null,
    phone text,
    kind text,
    message text,
    created_at timestamptz not null default now(),
    primary key (id)
);

-- What each reading with AI cost, as the server function that made it records it.
create table private.ai_usage (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    user_id uuid references public.profiles (id) on delete set null,
    feature text not null default 'read-sketch',
    model text,
    input_tokens integer default 0,
    output_tokens integer default 0,
    cost_usd numeric default 0,
    created_at timestamptz not null default now(),
    primary key (id)
);
create index ai_usage_company_id_idx on private.ai_usage (company_id);
create index ai_usage_user_id_idx on private.ai_usage (user_id);

create or replace function private.require_operator() returns void
    language plpgsql stable security definer set search_path = ''
    as $$
begin
    perform private.caller();
    if not private.is_operator() then
        raise exception 'not an operator' using errcode = '42501';
    end if;
end
$$;

-- A required text parameter (22023 for none or an empty one).
create or replace function private.required_text(p_value text, p_name text) returns text
    language plpgsql immutable set search_path = ''
    as $$
begin
    if coalesce(p_value, '') = '' then
        raise exception '% must be a text', p_name using errcode = '22023';
    end if;
    return p_value;
end
$$;

-- A list of texts (22023 for anything else).
create or replace function private.text_list(p_value jsonb, p_name text) returns text[]
    language plpgsql immutable set search_path = ''
    as $$
begin
    if jsonb_typeof(p_value) is distinct from 'array' then
        raise exception '% must be a list', p_name using errcode = '22023';
    end if;
    if exists (select 1 from jsonb_array_elements(p_value) item where jsonb_typeof(item) <> 'string') then
        raise exception '% must hold texts', p_name using errcode = '22023';
    end if;
    return array(select item from jsonb_array_elements_text(p_value) with ordinality t(item, position) order by position);
end
$$;

-- Companies with their counts and owner, people without a company, the contact requests (newest
-- first) and the messages sent.
create or replace function public.admin_overview() returns jsonb
    language plpgsql stable security definer set search_path = ''
    as $$
begin
    perform private.require_operator();
    return jsonb_build_object(
        'companies', (select coalesce(jsonb_agg(jsonb_build_object(
                'id', c.id, 'name', c.name,
                'owner_email', (select nullif(p.email, '') from public.memberships m join public.profiles p on p.id = m.user_id
                                    where m.company_id = c.id and m.is_active is true and m.role = 'owner'
                                    order by m.created_at, m.id limit 1),
                'city', c.city, 'phone', c.phone, 'created_at', c.created_at, 'status', c.status,
                'quotes', (select count(*) from public.quotes where company_id = c.id),
                'quoted', (select coalesce(sum(total), 0) from public.quotes where company_id = c.id),
                'orders', (select count(*) from public.orders where company_id = c.id),
                'invoices', (select count(*) from public.invoices where company_id = c.id),
                'customers', (select count(*) from public.customers where company_id = c.id),
                'revenue', (select coalesce(sum(amount), 0) from public.payments where company_id = c.id),
                'members', (select count(*) from public.memberships where company_id = c.id and is_active is true),
                'devices', 0,
                'last_sign_in', (select max(created_at) from private.app_opens where company_id = c.id),
                'last_activity', (select max(created_at) from private.app_opens where company_id = c.id))
                order by c.created_at, c.id), '[]'::jsonb)
            from public.companies c),
        'stuck', (select coalesce(jsonb_agg(jsonb_build_object(
                'email', coalesce(p.email, ''), 'name', p.full_name,
                'confirmed', coalesce(p.email, '') <> '' and exists (select 1 from auth.users u
                                                                    where u.email = p.email and u.email_confirmed_at is not null),
                'created_at', p.created_at) order by p.created_at, p.id), '[]'::jsonb)
            from public.profiles p
            where not exists (select 1 from public.memberships m where m.user_id = p.id and m.is_active is true)),
        'contacts', (select coalesce(jsonb_agg(jsonb_build_object('name', r.name, 'company', r.company, 'email', r.email,
                                                                 'phone', r.phone, 'kind', r.kind, 'message', r.message,
                                                                 'created_at', r.created_at)
                                              order by r.created_at desc, r.id), '[]'::jsonb)
                         from private.contact_requests r),
        'messages', (select coalesce(jsonb_agg(jsonb_build_object('created_at', created_at, 'channel', channel, 'subject', subject,
                                                                  'audience', audience, 'recipients', recipients)
                                               order by created_at desc, id), '[]'::jsonb)
                         from private.console_messages));
end
$$;

-- People with their company, role, openings and AI spend; sign-ups, active users and AI spend of
-- the last 30 days; the 200 latest openings; the AI readings with their costs, this month's, in
-- total and per company.
create or replace function public.admin_insights() returns jsonb
    language plpgsql stable security definer set search_path = ''
    as $$
begin
    perform private.require_operator();
    return jsonb_build_object(
        'people', (select coalesce(jsonb_agg(jsonb_build_object(
                'name', p.full_name, 'email', coalesce(p.email, ''),
                'confirmed', coalesce(p.email, '') <> '' and exists (select 1 from auth.users u
                                                                    where u.email = p.email and u.email_confirmed_at is not null),
                'company', (select nullif(c.name, '') from public.memberships m join public.companies c on c.id = m.company_id
                                where m.user_id = p.id and m.is_active is true order by m.created_at, m.id limit 1),
                'role', (select nullif(m.role, '') from public.memberships m
                             where m.user_id = p.id and m.is_active is true order by m.created_at, m.id limit 1),
                'opens', (select count(*) from private.app_opens o where o.user_id = p.id),
                'devices', null,
                'ai_calls', (select count(*) from private.ai_usage a where a.user_id = p.id),
                'ai_cost', (select coalesce(sum(a.cost_usd), 0) from private.ai_usage a where a.user_id = p.id),
                'last_seen', (select max(o.created_at) from private.app_opens o where o.user_id = p.id))
                order by p.created_at, p.id), '[]'::jsonb)
            from public.profiles p),
        'signups', (select jsonb_agg(jsonb_build_object(
                'day', to_char(day, 'YYYY-MM-DD'),
                'users', (select count(*) from public.profiles where (created_at at time zone 'utc')::date = day),
                'active', (select count(distinct user_id) from private.app_opens where (created_at at time zone 'utc')::date = day),
                'ai', (select coalesce(sum(cost_usd), 0) from private.ai_usage where (created_at at time zone 'utc')::date = day))
                order by day)
            from generate_series(private.today() - 29, private.today(), interval '1 day') g(d), lateral (select d::date as day) x),
        'opens', (select coalesce(jsonb_agg(jsonb_build_object(
                'email', coalesce((select email from public.profiles where id = o.user_id), ''),
                'company', (select nullif(name, '') from public.companies where id = o.company_id),
                'platform', coalesce(o.platform, ''), 'user_agent', coalesce(o.user_agent, ''), 'created_at', o.created_at)
                order by o.created_at desc, o.id), '[]'::jsonb)
            from (select * from private.app_opens order by created_at desc, id limit 200) o),
        'ai_total', (select jsonb_build_object('calls', count(*), 'cost', coalesce(sum(cost_usd), 0),
                                               'input', coalesce(sum(input_tokens), 0), 'output', coalesce(sum(output_tokens), 0))
                         from private.ai_usage),
        'ai_month', (select coalesce(sum(cost_usd), 0) from private.ai_usage
                         where date_trunc('month', created_at at time zone 'utc') = date_trunc('month', now() at time zone 'utc')),
        'ai_by_company', (select coalesce(jsonb_agg(jsonb_build_object(
                'name', coalesce((select name from public.companies where id = r.company_id), ''),
                'calls', r.calls, 'cost', r.cost, 'last', r.last) order by r.company_id::text), '[]'::jsonb)
            from (select company_id, count(*) as calls, sum(coalesce(cost_usd, 0)) as cost, max(created_at) as last
                      from private.ai_usage group by company_id) r));
end
$$;

-- These now take the client's id of the call (see private.earlier_answer).
drop function if exists public.admin_send_email(jsonb, text, text, text, text, text);
drop function if exists public.admin_send_push(jsonb, text, text, text);

-- An e-mail to at most 500 plain addresses ({name} in the body becomes the person's name, or the
-- address); a button goes with its http(s) link. Once per p_request: a repeat sends nothing.
create or replace function public.admin_send_email(p_request uuid, p_emails jsonb, p_subject text, p_body text, p_button text,
                                                   p_link text, p_audience text)
    returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    emails text[];
    address text;
    person text;
begin
    perform private.require_operator();
    if private.earlier_answer(p_request, 'admin_send_email') is not null then
        return;
    end if;
    emails := private.text_list(p_emails, 'p_emails');
    if cardinality(emails) = 0 or cardinality(emails) > 500 then
        raise exception 'p_emails must hold 1 to 500 addresses' using errcode = '22023';
    end if;
    foreach address in array emails loop
        if length(address) > 254 or address !~ '^[^[:space:]@,;<>"]+@[^[:space:]@,;<>"]+\.[^[:space:]@,;<>"]+$'
           or address ~ '[[:cntrl:]]' then
            raise exception 'not an e-mail address' using errcode = '22023';
        end if;
    end loop;
    perform private.required_text(p_subject, 'p_subject');
    perform private.required_text(p_body, 'p_body');
    if (coalesce(p_button, '') = '') <> (coalesce(p_link, '') = '') then
        raise exception 'a button needs its link' using errcode = '22023';
    end if;
    if coalesce(p_link, '') <> '' and p_link !~* '^https?://[^[:space:]]+$' then
        raise exception 'the link must be an http or https address' using errcode = '22023';
    end if;
    foreach address in array emails loop
        select nullif(p.full_name, '') into person
            from auth.users u join public.profiles p on p.id = u.id where u.email = address limit 1;
        insert into private.mail_outbox (recipient, subject, body)
            values (address, p_subject,
                    replace(p_body, '{name}', coalesce(person, address))
                        || case when coalesce(p_button, '') = '' then '' else E'\n' || format('[%s] %s', p_button, p_link) end);
    end loop;
    insert into private.console_messages (channel, subject, audience, recipients)
        values ('email', p_subject, nullif(p_audience, ''), cardinality(emails));
end
$$;

-- A push notification to the members of the companies named, once per p_request.
create or replace function public.admin_send_push(p_request uuid, p_companies jsonb, p_title text, p_body text, p_audience text)
    returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    companies text[];
begin
    perform private.require_operator();
    if private.earlier_answer(p_request, 'admin_send_push') is not null then
        return;
    end if;
    companies := private.text_list(p_companies, 'p_companies');
    if cardinality(companies) = 0 then
        raise exception 'p_companies must not be empty' using errcode = '22023';
    end if;
    perform private.required_text(p_title, 'p_title');
    perform private.required_text(p_body, 'p_body');
    insert into private.push_outbox (companies, title, body) values (p_companies, p_title, p_body);
    insert into private.console_messages (channel, subject, audience, recipients)
        values ('push', p_title, nullif(p_audience, ''), cardinality(companies));
end
$$;

-- A company the console names: 22023 for no id, P0002 for one that does not exist.
create or replace function private.console_company(p_company uuid) returns uuid
    language plpgsql stable security definer set search_path = ''
    as $$
begin
    if p_company is null then
        raise exception 'p_company must be a company id' using errcode = '22023';
    end if;
    if not exists (select 1 from public.companies where id = p_company) then
        raise exception 'no such company' using errcode = 'P0002';
    end if;
    return p_company;
end
$$;

-- One company: its members with their openings and AI spend, its 200 latest openings, its AI
-- readings with their costs and the 100 latest rows made in it. Sign-in sessions with their
-- device and address are the sign-in service's: none here.
create or replace function public.admin_company_detail(p_company uuid) returns jsonb
    language plpgsql stable security definer set search_path = ''
    as $$
begin
    perform private.require_operator();
    perform private.console_company(p_company);
    return jsonb_build_object(
        'members', (select coalesce(jsonb_agg(jsonb_build_object(
                'name', p.full_name, 'email', p.email, 'role', m.role, 'is_active', m.is_active,
                'opens', (select count(*) from private.app_opens o where o.company_id = p_company and o.user_id = m.user_id),
                'devices', null,
                'ai_cost', (select coalesce(sum(a.cost_usd), 0) from private.ai_usage a
                                where a.company_id = p_company and a.user_id = m.user_id),
                'last_open', (select max(o.created_at) from private.app_opens o where o.company_id = p_company and o.user_id = m.user_id),
                'last_sign_in_at', null, 'joined', m.created_at)
                order by m.created_at, m.id), '[]'::jsonb)
            from public.memberships m left join public.profiles p on p.id = m.user_id
            where m.company_id = p_company),
        'opens', (select coalesce(jsonb_agg(jsonb_build_object(
                'platform', o.platform, 'user_agent', o.user_agent,
                'email', (select email from public.profiles where id = o.user_id),
                'app_version', o.build, 'created_at', o.created_at)
                order by o.created_at desc, o.id), '[]'::jsonb)
            from (select * from private.app_opens where company_id = p_company order by created_at desc, id limit 200) o),
        'sessions', '[]'::jsonb,
        'ai', (select coalesce(jsonb_agg(jsonb_build_object(
                'email', (select email from public.profiles where id = a.user_id), 'cost_usd', coalesce(a.cost_usd, 0),
                'feature', a.feature, 'model', a.model, 'input_tokens', coalesce(a.input_tokens, 0),
                'output_tokens', coalesce(a.output_tokens, 0), 'created_at', a.created_at)
                order by a.created_at desc, a.id), '[]'::jsonb)
            from private.ai_usage a where a.company_id = p_company),
        'activity', (select coalesce(jsonb_agg(jsonb_build_object('entity', a.entity, 'action', 'created', 'email', null,
                                                                  'created_at', a.created_at)
                                               order by a.created_at desc, a.entity, a.id), '[]'::jsonb)
            from (select * from (select 'quotes' as entity, id, created_at from public.quotes where company_id = p_company
                                 union all
                                 select 'orders', id, created_at from public.orders where company_id = p_company
                                 union all
                                 select 'invoices', id, created_at from public.invoices where company_id = p_company
                                 union all
                                 select 'customers', id, created_at from public.customers where company_id = p_company
                                 union all
                                 select 'payments', id, created_at from public.payments where company_id = p_company) made
                  order by created_at desc, entity, id limit 100) a));
end
$$;

-- Sets a company's status: "active", or "suspended", which leaves its members nothing but their
-- own membership and the company's row (see private.member_companies).
create or replace function public.admin_update_company(p_company uuid, p_status text) returns void
    language plpgsql security definer set search_path = ''
    as $$
begin
    perform private.require_operator();
    perform private.console_company(p_company);
    if p_status is null or p_status not in ('active', 'suspended') then
        raise exception 'p_status must be active or suspended' using errcode = '22023';
    end if;
    update public.companies set status = p_status where id = p_company;
end
$$;

revoke all on function public.admin_company_detail(uuid), public.admin_update_company(uuid, text) from public;
grant execute on function public.admin_company_detail(uuid), public.admin_update_company(uuid, text) to authenticated, service_role;
revoke all on function private.console_company(uuid) from public;

revoke all on function public.admin_overview(), public.admin_insights(),
    public.admin_send_email(uuid, jsonb, text, text, text, text, text), public.admin_send_push(uuid, jsonb, text, text, text)
    from public;
grant execute on function public.admin_overview(), public.admin_insights(),
    public.admin_send_email(uuid, jsonb, text, text, text, text, text), public.admin_send_push(uuid, jsonb, text, text, text)
    to authenticated, service_role;
revoke all on function private.require_operator(), private.required_text(text, text), private.text_list(jsonb, text) from public;
