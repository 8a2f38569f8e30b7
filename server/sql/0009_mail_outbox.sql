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

-- A quote by e-mail to the customer, with its PDF and the customer link, for an active member of
-- the quote's company. At most 100 a company a UTC day ({"ok": false, "code": "limit"} past
-- that); an address that is no e-mail address, or a PDF that is not base64 of a PDF, is refused
-- (22023). The quote gets its sent_at and, while a draft, the status "sent".
create or replace function public.send_quote_email(p_quote uuid, p_to text, p_message text, p_pdf text, p_lang text) returns jsonb
    language plpgsql security definer set search_path = ''
    as $$
declare
    daily_limit constant integer := 100;
    quote public.quotes;
    recipient text := btrim(coalesce(p_to, ''));
    message text := btrim(coalesce(p_message, ''));
    pdf bytea;
    company_name text;
    link text;
begin
    perform private.caller();
    select * into quote from public.quotes where id = p_quote;
    if not found then
        raise exception 'quote not found' using errcode = 'P0002';
    end if;
    perform private.require_role(quote.company_id);
    if recipient !~ '^[^@[:space:]]+@[^@[:space:]]+\.[^@[:space:]]+$' then
        raise exception 'not an e-mail address' using errcode = '22023';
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
    if (select count(*) from private.quote_emails
            where company_id = quote.company_id and created_at >= private.today()::timestamp at time zone 'utc') >= daily_limit then
        return '{"ok": false, "code": "limit"}'::jsonb;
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
    insert into private.quote_emails (company_id, quote_id, recipient) values (quote.company_id, quote.id, recipient);
    update public.quotes set sent_at = now(), status = case when status = 'draft' then 'sent' else status end
        where id = quote.id;
    return '{"ok": true}'::jsonb;
end
$$;

revoke all on function public.send_quote_email(uuid, text, text, text, text) from public;
grant execute on function public.send_quote_email(uuid, text, text, text, text) to authenticated, service_role;
