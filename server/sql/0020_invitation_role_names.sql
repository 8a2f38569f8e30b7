-- The team's e-mails name the role by its name, as a person reads it ("Your role: Field."), not
-- by its key; the notification of one added to a company says it the same way for the readers
-- whose program does not word it itself. The e-mails are in English.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0020_invitation_role_names');

-- A role's name in the e-mails; a key it does not know as it is.
create or replace function private.role_name(p_role text) returns text
    language sql immutable set search_path = ''
    as $$
    select case p_role
        when 'owner' then 'Owner'
        when 'admin' then 'Admin'
        when 'sales' then 'Sales'
        when 'production' then 'Production'
        when 'field' then 'Field'
        when 'accountant' then 'Accountant'
        when 'partner' then 'Partner (reseller)'
        else p_role
    end
$$;

revoke all on function private.role_name(text) from public;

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
                format('%s invites you to work with them in Tesmaro. Your role: %s.', company_name, private.role_name(p_role)) || E'\n'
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
                    format('%s added you to its team in Tesmaro. Your role: %s.', company_name, private.role_name(p_role)) || E'\n'
                        || 'Sign in with this address to start.',
                    p_company);
        insert into public.notifications (user_id, company_id, kind, title, body, data)
            values (person.id, p_company, 'added_to_company', format('You were added to %s', company_name),
                    format('%s added you to its team. Your role: %s.', company_name, private.role_name(p_role)),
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
