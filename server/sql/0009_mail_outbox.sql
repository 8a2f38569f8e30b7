-- E-mail leaves the database through an outbox: a procedure writes the message here, and a sender
-- outside the database (with the service's own credentials) sends each row once, stamping
-- sent_at or error. The customer link needs the web app's address, a setting of the deployment:
--   alter database <name> set tesmaro.web_app_url = 'https://…';

create table private.mail_outbox (
    id uuid not null default gen_random_uuid() primary key,
    recipient text not null,
    subject text not null,
    body text not null,
    attachment_name text,
    attachment_base64 text,
    company_id uuid references public.companies (id) on delete set null,
    created_at timestamptz not null default now(),
    sent_at timestamptz,
    error text
);
create index mail_outbox_unsent on private.mail_outbox (created_at) where sent_at is null;

-- The calls that must happen once (the e-mails and push messages a call sends, invitations) name
-- themselves with an id the client makes, `p_request`. The first call with an id claims it; a
-- repeat of the id, by the user or by the network after a lost answer, answers what the first
-- call answered and does nothing more. A call that fails keeps no claim.
create table private.handled_requests (
    id uuid not null default gen_random_uuid(),
    user_id uuid not null references public.profiles (id) on delete cascade,
    procedure text not null,
    answer jsonb,
    created_at timestamptz not null default now(),
    primary key (id)
);
create index handled_requests_user_id_idx on private.handled_requests (user_id);

-- What the call p_request of the caller to the procedure answered before, as {"answer": …}; null
-- for a new id, which this call then holds until its transaction ends: a second call with the
-- id at the same time waits for it and answers its answer. No id is 23502; an id another user
-- or procedure used is a duplicate (23505).
create or replace function private.earlier_answer(p_request uuid, p_procedure text) returns jsonb
    language plpgsql security definer set search_path = ''
    as $$
declare
    caller uuid := private.caller();
    done private.handled_requests;
begin
    if p_request is null then
        raise exception 'null value in column "id" of relation "handled_requests" violates not-null constraint' using errcode = '23502';
    end if;
    insert into private.handled_requests (id, user_id, procedure) values (p_request, caller, p_procedure)
        on conflict (id) do nothing;
    if found then
        return null;
    end if;
    select * into done from private.handled_requests where id = p_request;
    if done.user_id <> caller or done.procedure <> p_procedure then
        raise exception 'duplicate key value violates unique constraint "handled_requests_pkey"' using errcode = '23505';
    end if;
    return jsonb_build_object('answer', done.answer);
end
$$;

-- Keeps the answer of the call p_request for its repeats; answers it.
create or replace function private.keep_answer(p_request uuid, p_answer jsonb) returns jsonb
    language sql security definer set search_path = ''
    as $$
    update private.handled_requests set answer = p_answer where id = p_request returning p_answer
$$;

revoke all on function private.earlier_answer(uuid, text), private.keep_answer(uuid, jsonb) from public;

-- Who sent each quote e-mail, for the daily limit of a user (over all the user's companies).
alter table private.quote_emails add column sent_by uuid references public.profiles (id) on delete set null;
create index quote_emails_sent_by_idx on private.quote_emails (sent_by);

drop function if exists public.send_quote_email(uuid, text, text, text, text);

-- A quote by e-mail to the customer, with its PDF and the customer link, for the roles of the
-- quote's company that make quotes, once per p_request. At most 100 a company and 100 a user
-- (over all the user's companies) a UTC day ({"ok": false, "code": "limit"} past that); an address
-- that is no e-mail address (or longer than 320 characters), a message longer than 10000
-- characters, or a PDF that is not base64 of a PDF, is refused (22023). The quote
-- gets its sent_at and, while a draft, the status "sent".
create or replace function public.send_quote_email(p_request uuid, p_quote uuid, p_to text, p_message text, p_pdf text,
                                                   p_lang text) returns jsonb
    language plpgsql security definer set search_path = ''
    as $$
declare
    daily_limit constant integer := 100;
    caller uuid := private.caller();
    earlier jsonb := private.earlier_answer(p_request, 'send_quote_email');
    quote public.quotes;
    recipient text := btrim(coalesce(p_to, ''));
    message text := btrim(coalesce(p_message, ''));
    pdf bytea;
    company_name text;
    link text;
begin
    if earlier is not null then
        return earlier -> 'answer';
    end if;
    -- Another company's quote answers as one that does not exist.
    select * into quote from public.quotes where id = p_quote;
    perform private.procedure_role('send_quote_email', quote.company_id, 'P0002', 'quote not found');
    if char_length(recipient) > 320 or recipient !~ '^[^@[:space:]]+@[^@[:space:]]+\.[^@[:space:]]+$' then
        raise exception 'not an e-mail address' using errcode = '22023';
    end if;
    if char_length(message) > 10000 then
        raise exception 'p_message must be at most 10000 characters' using errcode = '22023';
    end if;
    begin
        pdf := decode(coalesce(p_pdf, ''), 'base64');
    exception when others then
        pdf := null;
    end;
    if pdf is null or substring(pdf from 1 for 4) <> '\x25504446'::bytea then
        raise exception 'the attachment is no PDF' using errcode = '22023';
    end if;
    perform pg_advisory_xact_lock(hashtext('quote_emails'), hashtext(quote.company_id::text));
    perform pg_advisory_xact_lock(hashtext('quote_emails'), hashtext(caller::text));
    if (select count(*) from private.quote_emails
            where company_id = quote.company_id and created_at >= private.today()::timestamp at time zone 'utc') >= daily_limit
       or (select count(*) from private.quote_emails
            where sent_by = caller and created_at >= private.today()::timestamp at time zone 'utc') >= daily_limit then
        return private.keep_answer(p_request, '{"ok": false, "code": "limit"}'::jsonb);
    end if;
    select name into company_name from public.companies where id = quote.company_id;
    link := rtrim(coalesce(current_setting('tesmaro.web_app_url', true), ''), '/') || '/?oferta=' || quote.public_token;
    insert into private.mail_outbox (recipient, subject, body, attachment_name, attachment_base64, company_id)
        values (recipient, format('Quote %s from %s', quote.number, coalesce(company_name, '')),
                case when message = '' then '' else message || E'\n' end
                    || format('Attached: oferta-%s.pdf (%s kB), in the language %s', quote.number,
                              (length(pdf) + 1023) / 1024, coalesce(p_lang, ''))
                    || E'\n' || 'The customer link: ' || link,
                format('oferta-%s.pdf', quote.number), p_pdf, quote.company_id);
    insert into private.quote_emails (company_id, quote_id, recipient, sent_by) values (quote.company_id, quote.id, recipient, caller);
    update public.quotes set sent_at = now(), status = case when status = 'draft' then 'sent' else status end
        where id = quote.id;
    return private.keep_answer(p_request, '{"ok": true}'::jsonb);
end
$$;

revoke all on function public.send_quote_email(uuid, uuid, text, text, text, text) from public;
grant execute on function public.send_quote_email(uuid, uuid, text, text, text, text) to authenticated, service_role;
