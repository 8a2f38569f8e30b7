-- The customer portal: callable without sign-in (`anon`), a quote reached only by its public
-- token and only once it left the drafts; open while "sent" or "viewed". These run as their
-- owner, since the anonymous role reaches no rows.

-- The quote of a token; none for an unknown token or a draft.
create or replace function private.portal_quote_of(p_token text) returns public.quotes
    language sql stable set search_path = ''
    as $$
    select * from public.quotes where public_token = p_token and coalesce(p_token, '') <> '' and status <> 'draft'
$$;

-- Tells every active member of the quote's company. The data holds the quote's number and the
-- names the texts are made of (`p_data`), so that each reader's program words it in its own
-- language; title and body stay in English for a reader that knows only those.
create or replace function private.notify_members(p_quote public.quotes, p_kind text, p_title text, p_body text,
                                                  p_data jsonb) returns void
    language sql set search_path = ''
    as $$
    insert into public.notifications (user_id, company_id, kind, title, body, data)
        select user_id, p_quote.company_id, p_kind, p_title, p_body,
               jsonb_build_object('quote_id', p_quote.id, 'number', p_quote.number) || p_data
            from public.memberships where company_id = p_quote.company_id and is_active is true
$$;

-- Rows of a catalogue table that the positions name under these keys of their design's meta, of
-- the quote's company only, with the columns asked.
create or replace function private.portal_named(p_quote public.quotes, p_table text, p_keys text[], p_columns text[]) returns jsonb
    language plpgsql stable set search_path = ''
    as $$
declare
    answer jsonb;
begin
    execute format(
        'with named as (select distinct on (id) id, first from (
             select meta ->> k as id, min(coalesce(i.sort, 0) * 1000 + array_position($3, k)) as first
                 from public.quote_items i, jsonb_extract_path(i.design, ''meta'') meta, unnest($3) k
                 where i.quote_id = $1 and i.company_id = $2 and jsonb_typeof(meta) = ''object''
                   and (meta ->> k) ~* ''^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$''
                 group by 1) ids)
         select coalesce(jsonb_agg((select jsonb_object_agg(c, to_jsonb(r) -> c) from unnest($4) c) order by n.first), ''[]''::jsonb)
             from named n join public.%I r on r.id = n.id::uuid and r.company_id = $2', p_table)
        into answer using p_quote.id, p_quote.company_id, p_keys, p_columns;
    return answer;
end
$$;

-- The portal's view of a quote: its company (the columns the documents print), the quote, its
-- customer (without the company's notes on them), its positions in order (never their costs),
-- the company's images by kind, and the systems, glass types and colours the positions name. A
-- "sent" quote turns "viewed". Null for an unknown token or a draft.
create or replace function public.portal_quote(p_token text) returns jsonb
    language plpgsql security definer set search_path = ''
    as $$
declare
    quote public.quotes := private.portal_quote_of(p_token);
begin
    if quote.id is null then
        return null;
    end if;
    if quote.status = 'sent' then
        update public.quotes set status = 'viewed', viewed_at = now() where id = quote.id returning * into quote;
    end if;
    return jsonb_build_object(
        'company', (select jsonb_build_object('id', id, 'name', name, 'legal_name', legal_name, 'business_no', business_no,
                                              'vat_no', vat_no, 'address', address, 'city', city, 'phone', phone,
                                              'email', email, 'vat_rate', vat_rate, 'quote_terms', quote_terms,
                                              'brand_color', brand_color, 'bank_accounts', bank_accounts,
                                              'quote_texts', quote_texts)
                        from public.companies where id = quote.company_id),
        'quote', to_jsonb(quote) - 'company_id',
        'customer', (select jsonb_build_object('id', id, 'kind', kind, 'name', name, 'phone', phone, 'email', email,
                                               'address', address, 'city', city, 'business_no', business_no,
                                               'created_at', created_at)
                         from public.customers where id = quote.customer_id and company_id = quote.company_id),
        'items', (select coalesce(jsonb_agg(jsonb_build_object('id', id, 'position', position, 'sort', sort, 'kind', kind,
                                                               'name', name, 'qty', qty, 'width_mm', width_mm,
                                                               'height_mm', height_mm, 'design', design,
                                                               'unit_price', unit_price, 'manual_price', manual_price,
                                                               'line_total', line_total, 'extras', extras, 'notes', notes)
                                            order by coalesce(sort, 0), created_at, id), '[]'::jsonb)
                      from public.quote_items where quote_id = quote.id and company_id = quote.company_id),
        'assets', (select coalesce(jsonb_object_agg(kind, data), '{}'::jsonb)
                       from public.company_assets where company_id = quote.company_id and data is not null),
        'systems', private.portal_named(quote, 'systems', array['system'],
                                        array['id', 'name', 'brand', 'material', 'geometry', 'uf']),
        'glass', private.portal_named(quote, 'glass_types', array['glass'], array['id', 'name', 'ug']),
        'colors', private.portal_named(quote, 'colors', array['color_in', 'color_out'], array['id', 'name', 'hex']));
end
$$;

-- An open quote turns "rejected" with the reason; anything else is refused ("not_open").
create or replace function public.portal_decline(p_token text, p_reason text) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    quote public.quotes := private.portal_quote_of(p_token);
    reason text := btrim(coalesce(p_reason, ''));
    customer text;
begin
    if quote.id is null or quote.status not in ('sent', 'viewed') then
        raise exception 'not_open' using errcode = 'P0001';
    end if;
    update public.quotes set status = 'rejected', rejected_reason = reason where id = quote.id;
    select nullif(name, '') into customer from public.customers where id = quote.customer_id;
    perform private.notify_members(quote, 'quote_declined', format('Quote %s declined', quote.number),
        coalesce(customer, 'The customer') || ' declined the quote' || case when reason = '' then '.' else ': ' || reason end,
        jsonb_build_object('name', customer, 'reason', reason));
end
$$;

-- An open quote within its valid_until day turns "accepted" with the name, the time and the
-- signature (base64 PNG): {"ok": true}; otherwise {"ok": false} with the code "not_found",
-- "expired", "not_open" or "invalid" (no name, or a signature that is no PNG).
create or replace function public.portal_accept(p_token text, p_name text, p_signature text) returns jsonb
    language plpgsql security definer set search_path = ''
    as $$
declare
    quote public.quotes := private.portal_quote_of(p_token);
    accepted_by text := btrim(coalesce(p_name, ''));
    png bytea;
begin
    if quote.id is null then
        return '{"ok": false, "code": "not_found"}'::jsonb;
    end if;
    if quote.status = 'expired' or (quote.status in ('sent', 'viewed') and quote.valid_until < private.today()) then
        return '{"ok": false, "code": "expired"}'::jsonb;
    end if;
    if quote.status not in ('sent', 'viewed') then
        return '{"ok": false, "code": "not_open"}'::jsonb;
    end if;
    begin
        png := decode(coalesce(p_signature, ''), 'base64');
    exception when others then
        png := null;
    end;
    if accepted_by = '' or png is null or substring(png from 1 for 4) <> '\x89504e47'::bytea then
        return '{"ok": false, "code": "invalid"}'::jsonb;
    end if;
    update public.quotes set status = 'accepted', accepted_name = accepted_by, accepted_at = now(), signature_data = p_signature
        where id = quote.id;
    perform private.notify_members(quote, 'quote_accepted', format('Quote %s accepted', quote.number),
                                   accepted_by || ' accepted and signed the quote.', jsonb_build_object('name', accepted_by));
    return '{"ok": true}'::jsonb;
end
$$;

revoke all on function public.portal_quote(text), public.portal_decline(text, text), public.portal_accept(text, text, text)
    from public;
grant execute on function public.portal_quote(text), public.portal_decline(text, text), public.portal_accept(text, text, text)
    to anon, authenticated, service_role;
revoke all on function private.portal_quote_of(text), private.notify_members(public.quotes, text, text, text, jsonb),
    private.portal_named(public.quotes, text, text[], text[]) from public;
