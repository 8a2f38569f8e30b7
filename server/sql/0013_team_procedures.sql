-- The team: an owner or admin invites people by e-mail (the e-mails leave through
-- private.mail_outbox), and a new account takes up the invitations waiting for its address.

-- These now take the client's id of the call (see private.earlier_answer).
drop function if exists public.invite_member(uuid, text, text);
drop function if exists public.resend_invite(uuid);

-- The invitation e-mails sent (an invitation, again, or the word that one was added), which the
-- daily limits count.
create table private.invitation_mails (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    sent_by uuid references public.profiles (id) on delete set null,
    recipient text not null,
    created_at timestamptz not null default now(),
    primary key (id)
);
create index invitation_mails_company_id_idx on private.invitation_mails (company_id);
create index invitation_mails_sent_by_idx on private.invitation_mails (sent_by);
create index invitation_mails_recipient_idx on private.invitation_mails (recipient, created_at);

-- Counts an invitation e-mail of the company from the caller to the address. Each UTC day a
-- company sends at most 50, a user at most 50 over all the user's companies, and an address gets
-- at most 3 from all companies together: past one of them the call is refused with the code
-- LIMIT (answered 400), its detail naming the limit ("company", "user" or "address").
create or replace function private.count_invitation_mail(p_company uuid, p_recipient text) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    caller uuid := private.caller();
    since timestamptz := private.today()::timestamp at time zone 'utc';
begin
    -- Always in this order, so that two calls never wait for each other's locks.
    perform pg_advisory_xact_lock(hashtext('invitation_mails'), hashtext(p_company::text));
    perform pg_advisory_xact_lock(hashtext('invitation_mails'), hashtext(caller::text));
    perform pg_advisory_xact_lock(hashtext('invitation_mails'), hashtext(p_recipient));
    if (select count(*) from private.invitation_mails where company_id = p_company and created_at >= since) >= 50 then
        raise exception 'the daily limit of invitation e-mails is reached' using errcode = 'LIMIT', detail = 'company';
    end if;
    if (select count(*) from private.invitation_mails where sent_by = caller and created_at >= since) >= 50 then
        raise exception 'the daily limit of invitation e-mails is reached' using errcode = 'LIMIT', detail = 'user';
    end if;
    if (select count(*) from private.invitation_mails where recipient = p_recipient and created_at >= since) >= 3 then
        raise exception 'the daily limit of invitation e-mails is reached' using errcode = 'LIMIT', detail = 'address';
    end if;
    insert into private.invitation_mails (company_id, sent_by, recipient) values (p_company, caller, p_recipient);
end
$$;

-- A text as a URL's query value: everything but letters, digits and "-._~" percent-encoded.
create or replace function private.percent_encoded(p_text text) returns text
    language sql immutable set search_path = ''
    as $$
    select coalesce(string_agg(case when ch ~ '^[A-Za-z0-9._~-]$' then ch
                                    else upper(regexp_replace(encode(convert_to(ch, 'UTF8'), 'hex'), '(..)', '%\1', 'g')) end,
                               '' order by position), '')
        from regexp_split_to_table(coalesce(p_text, ''), '') with ordinality t(ch, position)
$$;

-- The invitation e-mail: where the person signs up, the web app's sign-up form with the address
-- filled in.
create or replace function private.queue_invitation_mail(p_company uuid, p_email text, p_role text) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    company_name text := coalesce((select name from public.companies where id = p_company), '');
    link text := rtrim(coalesce(current_setting('tesmaro.web_app_url', true), ''), '/')
                 || '/?signup=1&email=' || private.percent_encoded(p_email);
begin
    insert into private.mail_outbox (recipient, subject, body, company_id)
        values (p_email, format('Invitation to %s', company_name),
                format('%s invites you to work with them in Tesmaro as %s.', company_name, p_role) || E'\n'
                    || format('Sign up with this address and you join the company right away: %s', link),
                p_company);
end
$$;

-- For an active owner or admin of the company (42501 otherwise), once per p_request: the
-- address (trimmed, lower-cased) must be an e-mail address of at most 320 characters and the
-- role one of those one can invite to (22023). A person whose confirmed account has that address joins at once and is told
-- by e-mail and by a notification ({"joined": true}); a member already is refused (23505).
-- Anyone else gets an invitation, one waiting per company and address (a repeat changes its
-- role), and an e-mail that links to sign-up ({"joined": false}). "emailed" says the e-mail is
-- queued for the sender. Each e-mail counts against the daily limits (LIMIT).
create or replace function public.invite_member(p_request uuid, p_company uuid, p_email text, p_role text) returns jsonb
    language plpgsql security definer set search_path = ''
    as $$
declare
    caller uuid := private.caller();
    earlier jsonb := private.earlier_answer(p_request, 'invite_member');
    address text := lower(regexp_replace(coalesce(p_email, ''), '^[[:space:]]+|[[:space:]]+$', '', 'g'));
    company_name text;
    person auth.users;
    waiting uuid;
begin
    if earlier is not null then
        return earlier -> 'answer';
    end if;
    perform private.procedure_role('invite_member', p_company);
    if char_length(address) > 320 or address !~ '^[^@[:space:]]+@[^@[:space:]]+\.[^@[:space:]]+$' then
        raise exception 'not an e-mail address' using errcode = '22023';
    end if;
    if p_role is null or p_role not in ('admin', 'sales', 'production', 'field', 'accountant', 'partner') then
        raise exception 'not a role one can invite to' using errcode = '22023';
    end if;
    company_name := coalesce((select name from public.companies where id = p_company), '');
    perform pg_advisory_xact_lock(hashtext('invitations'), hashtext(p_company::text || address));

    select * into person from auth.users u where lower(u.email) = address order by u.email_confirmed_at nulls last limit 1;
    if person.id is not null and person.email_confirmed_at is not null then
        if exists (select 1 from public.memberships where company_id = p_company and user_id = person.id) then
            raise exception 'already a member of this company' using errcode = '23505';
        end if;
        perform private.count_invitation_mail(p_company, address);
        insert into public.memberships (company_id, user_id, role, is_active) values (p_company, person.id, p_role, true);
        insert into private.mail_outbox (recipient, subject, body, company_id)
            values (address, format('You were added to %s', company_name),
                    format('%s added you to its team in Tesmaro as %s.', company_name, p_role) || E'\n'
                        || 'Sign in with this address to start.',
                    p_company);
        insert into public.notifications (user_id, company_id, kind, title, body, data)
            values (person.id, p_company, 'added_to_company', format('You were added to %s', company_name),
                    format('%s added you to its team as %s.', company_name, p_role),
                    jsonb_build_object('company_id', p_company, 'company_name', company_name, 'role', p_role));
        return private.keep_answer(p_request, '{"joined": true, "emailed": true}'::jsonb);
    end if;

    perform private.count_invitation_mail(p_company, address);
    select id into waiting from public.invitations
        where company_id = p_company and email = address and accepted_at is null
        order by created_at desc, id limit 1;
    if waiting is not null then
        update public.invitations set role = p_role where id = waiting;
    else
        insert into public.invitations (company_id, email, role, invited_by) values (p_company, address, p_role, caller);
    end if;
    perform private.queue_invitation_mail(p_company, address, p_role);
    return private.keep_answer(p_request, '{"joined": false, "emailed": true}'::jsonb);
end
$$;

-- The invitation e-mail again, for an active owner or admin of its company, once per
-- p_request; an invitation that is missing, taken up or another company's is not found (P0002).
-- The e-mail counts against the daily limits (LIMIT).
create or replace function public.resend_invite(p_request uuid, p_invite uuid) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    invitation public.invitations;
begin
    perform private.caller();
    if private.earlier_answer(p_request, 'resend_invite') is not null then
        return;
    end if;
    -- One taken up, or another company's, is as missing as one that never was.
    select * into invitation from public.invitations where id = p_invite and accepted_at is null;
    perform private.procedure_role('resend_invite', invitation.company_id, 'P0002', 'invitation not found');
    perform private.count_invitation_mail(invitation.company_id, invitation.email);
    perform private.queue_invitation_mail(invitation.company_id, invitation.email, invitation.role);
end
$$;

revoke all on function public.invite_member(uuid, uuid, text, text), public.resend_invite(uuid, uuid) from public;
grant execute on function public.invite_member(uuid, uuid, text, text), public.resend_invite(uuid, uuid) to authenticated, service_role;
revoke all on function private.percent_encoded(text), private.queue_invitation_mail(uuid, text, text),
    private.count_invitation_mail(uuid, text) from public;

-- When a new account's address is confirmed, every invitation waiting for that address becomes an
-- active membership of its role (unless the person is a member already) and is stamped taken up.
-- Runs after the profile is made (triggers fire in the order of their names).
create or replace function private.take_up_invitations() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
declare
    address text := lower(regexp_replace(coalesce(new.email, ''), '^[[:space:]]+|[[:space:]]+$', '', 'g'));
    invitation public.invitations;
begin
    if new.email_confirmed_at is null or (tg_op = 'UPDATE' and old.email_confirmed_at is not null) then
        return null;
    end if;
    for invitation in
        select * from public.invitations where email = address and accepted_at is null order by created_at, id for update
    loop
        insert into public.memberships (company_id, user_id, role, is_active)
            values (invitation.company_id, new.id, invitation.role, true)
            on conflict (company_id, user_id) do nothing;
        update public.invitations set accepted_at = now() where id = invitation.id;
    end loop;
    return null;
end
$$;

revoke all on function private.take_up_invitations() from public;

create trigger take_up_invitations after insert or update of email_confirmed_at on auth.users
    for each row execute function private.take_up_invitations();

create index invitations_waiting_email_idx on public.invitations (email) where accepted_at is null;
