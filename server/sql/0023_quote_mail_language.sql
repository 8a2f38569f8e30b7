-- The quote e-mail speaks to the customer in the quote's language, as its PDF does: subject,
-- greeting, what is attached, where the quote can be seen and accepted online, and the closing
-- with the company's name, in each of the documents' six languages. Nothing technical reaches
-- the customer (no language code, no byte count). The local backend writes the same words.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0023_quote_mail_language');

-- The subject and the body of the quote e-mail in a language (one of the six; any other gets the
-- English words). The user's message, when there is one, stands where the greeting would; the
-- company's name (trimmed; left out when blank) and the quote's number are data, never wording.
create or replace function private.quote_mail_text(p_lang text, p_number text, p_company text, p_message text,
                                                   p_link text, out subject text, out body text)
    language plpgsql immutable set search_path = ''
    as $$
declare
    blanks constant text := E' \t\n\r\f\v';
    company text := btrim(coalesce(p_company, ''), blanks);
    message text := btrim(coalesce(p_message, ''), blanks);
    -- subject with the company, subject without it, greeting, the attachment, the link's line, closing
    words text[];
begin
    words := case p_lang
        when 'sq' then array['Oferta %s nga %s', 'Oferta %s', 'Përshëndetje,',
                             'Bashkëngjitur gjeni ofertën tonë %s në PDF.',
                             'Ofertën mund ta shikoni dhe ta pranoni edhe online:', 'Me respekt,']
        when 'sr' then array['Ponuda %s od %s', 'Ponuda %s', 'Poštovani,',
                             'U prilogu Vam šaljemo našu ponudu %s u PDF formatu.',
                             'Ponudu možete pogledati i prihvatiti i na internetu:', 'Srdačan pozdrav,']
        when 'de' then array['Angebot %s von %s', 'Angebot %s', 'Guten Tag,',
                             'Im Anhang erhalten Sie unser Angebot %s als PDF.',
                             'Sie können das Angebot auch online ansehen und annehmen:', 'Mit freundlichen Grüßen']
        when 'it' then array['Offerta %s di %s', 'Offerta %s', 'Buongiorno,',
                             'In allegato trova la nostra offerta %s in formato PDF.',
                             'Può anche visualizzare e accettare l''offerta online:', 'Cordiali saluti']
        when 'fr' then array['Offre %s de la part de %s', 'Offre %s', 'Bonjour,',
                             'Veuillez trouver ci-joint notre offre %s au format PDF.',
                             'Vous pouvez également consulter et accepter l''offre en ligne :', 'Cordialement,']
        else array['Quote %s from %s', 'Quote %s', 'Hello,',
                   'Please find attached our quote %s as a PDF.',
                   'You can also view the quote online and accept it there:', 'Kind regards,']
    end;
    subject := case when company = '' then format(words[2], p_number) else format(words[1], p_number, company) end;
    body := case when message = '' then words[3] else message end
        || E'\n\n' || format(words[4], p_number)
        || E'\n' || words[5]
        || E'\n' || p_link
        || E'\n\n' || words[6]
        || case when company = '' then '' else E'\n' || company end;
end
$$;

revoke all on function private.quote_mail_text(text, text, text, text, text) from public;

-- As before (0016), with the e-mail's words in the quote's language.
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
    message text := btrim(coalesce(p_message, ''), E' \t\n\r\f\v');
    pdf bytea;
    company_name text;
    link text;
    mail record;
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
    if p_lang is null or p_lang not in ('sq', 'en', 'sr', 'de', 'it', 'fr') then
        raise exception 'p_lang must be one of sq, en, sr, de, it, fr' using errcode = '22023';
    end if;
    if char_length(p_pdf) > 20971520 then
        raise exception 'p_pdf must be at most 20971520 characters' using errcode = '22023';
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
    select * into mail from private.quote_mail_text(p_lang, quote.number, company_name, message, link);
    insert into private.mail_outbox (recipient, subject, body, attachment_name, attachment_base64, company_id)
        values (recipient, mail.subject, mail.body, format('oferta-%s.pdf', quote.number), p_pdf, quote.company_id);
    insert into private.quote_emails (company_id, quote_id, recipient, sent_by) values (quote.company_id, quote.id, recipient, caller);
    update public.quotes set sent_at = now(), status = case when status = 'draft' then 'sent' else status end
        where id = quote.id;
    return private.keep_answer(p_request, '{"ok": true}'::jsonb);
end
$$;

revoke all on function public.send_quote_email(uuid, uuid, text, text, text, text) from public;
grant execute on function public.send_quote_email(uuid, uuid, text, text, text, text) to authenticated, service_role;
