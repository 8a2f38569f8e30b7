-- A quote's amounts (subtotal, discount, VAT, total and each position's line total) are the
-- backend's own, as the local backend keeps them (RestTables::applyWriteRules and
-- QuoteAmounts): computed from the positions, the services, the discount percentage and the VAT
-- rate; written by the backend's procedures and brought up to date by the change of what they are
-- made of in the same statement; a request's write of them changes nothing. An invoice made from
-- a quote bills what the quote says at that moment, under the quote's lock, and carries the
-- discount as a line of its own, so that its lines add up to its net.

-- Which migrations a database has: each from this one on records its name first, so that one
-- applied twice fails before it changes anything.
create table if not exists private.schema_migrations (
    name text not null primary key,
    applied_at timestamptz not null default now()
);
insert into private.schema_migrations (name) values ('0015_quote_amounts');

-- The amounts of a quote from its positions as they stand and the given services, discount
-- percentage and VAT rate: each position's line unit price × pieces and each service's quantity
-- (1 when it has none) × price, to the cent; their sum, the discount from its percentage, VAT on
-- what is left and the total, each to the cent (halves away from zero, as numeric rounds).
create or replace function private.quote_amounts(p_quote uuid, p_company uuid, p_services jsonb, p_discount_pct numeric,
                                                 p_vat_rate numeric, out subtotal numeric, out discount numeric,
                                                 out vat numeric, out total numeric)
    language plpgsql stable set search_path = ''
    as $$
begin
    subtotal := round(coalesce((select sum(round(coalesce(i.unit_price, 0) * i.qty, 2)) from public.quote_items i
                                    where i.quote_id = p_quote and i.company_id = p_company), 0)
                      + coalesce((select sum(round(private.number_or(s -> 'qty', 1) * private.number_or(s -> 'price', 0), 2))
                                      from jsonb_array_elements(case when jsonb_typeof(p_services) = 'array' then p_services
                                                                     else '[]'::jsonb end) s
                                      where jsonb_typeof(s) = 'object'), 0), 2);
    discount := round(coalesce(p_discount_pct, 0) * subtotal / 100, 2);
    vat := round(coalesce(p_vat_rate, 0) * (subtotal - discount) / 100, 2);
    total := round(subtotal - discount + vat, 2);
end
$$;

-- The totals of a quote, for the procedures that change its positions (they hold the quote's
-- lock and run as their owner): each position's line total, then the quote's amounts; only rows
-- whose figures change are written.
create or replace function private.recalc_quote(p_quote uuid) returns void
    language plpgsql set search_path = ''
    as $$
declare
    quote public.quotes;
    amounts record;
begin
    -- The quote first, then its positions: the order every writer of both keeps.
    select * into quote from public.quotes where id = p_quote for no key update;
    if not found then
        return;
    end if;
    update public.quote_items set line_total = round(coalesce(unit_price, 0) * qty, 2)
        where quote_id = p_quote and company_id = quote.company_id
          and line_total is distinct from round(coalesce(unit_price, 0) * qty, 2);
    select * into amounts from private.quote_amounts(quote.id, quote.company_id, quote.services, quote.discount_pct, quote.vat_rate);
    update public.quotes
        set subtotal = amounts.subtotal, discount = amounts.discount, vat = amounts.vat, total = amounts.total
        where id = p_quote
          and (subtotal, discount, vat, total) is distinct from (amounts.subtotal, amounts.discount, amounts.vat, amounts.total);
end
$$;

-- A request's change of a quote leaves its amounts as they are, whatever it says of them: they
-- are no user's to write. (Named to fire before stamp_edits, so that no edit time is kept for
-- them either.)
create or replace function private.keep_quote_amounts() returns trigger
    language plpgsql set search_path = ''
    as $$
begin
    if current_user not in ('authenticated', 'anon') then
        return new;
    end if;
    new.subtotal := old.subtotal;
    new.discount := old.discount;
    new.vat := old.vat;
    new.total := old.total;
    return new;
end
$$;

-- A change of what a quote's amounts are made of (its services, discount percentage or VAT rate)
-- brings them up to date in the same statement, whoever makes it: a discount set by a request is
-- never left without its amounts. Runs as its owner to read every position of the quote. (Named
-- to fire after stamp_edits: the amounts it sets are nobody's edit.)
create or replace function private.tally_quote_amounts() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
begin
    select a.subtotal, a.discount, a.vat, a.total into new.subtotal, new.discount, new.vat, new.total
        from private.quote_amounts(new.id, new.company_id, new.services, new.discount_pct, new.vat_rate) a;
    return new;
end
$$;

create trigger keep_quote_amounts before update on public.quotes
    for each row execute function private.keep_quote_amounts();
create trigger tally_quote_amounts before update on public.quotes
    for each row
    when ((new.services, new.discount_pct, new.vat_rate) is distinct from (old.services, old.discount_pct, old.vat_rate))
    execute function private.tally_quote_amounts();

-- The same from a quote: its positions in order and its services as lines, its discount as a
-- last line of its own (kind "discount", with its percentage; described in English for any other
-- reader, the program words it in its reader's language), and its customer. The amounts are
-- computed from the positions, services and discount percentage as they stand under the quote's
-- lock, so that the invoice bills what the quote says at that moment and its lines add up to its
-- net, whatever the quote's stored figures say. A quote with a live invoice is refused: invoices
-- of one quote are made in turn, holding the quote's row, and each looks for a live invoice after
-- its turn came. A line is described by the text p_names gives it, the client's naming in the
-- quote's language (items: position id to text; services: texts in the order of the quote's
-- services; at most 500 characters each), else by its stored name.
create or replace function public.invoice_from_quote(p_id uuid, p_quote uuid, p_due_days integer, p_vat_rate numeric,
                                                     p_names jsonb) returns uuid
    language plpgsql security definer set search_path = ''
    as $$
declare
    quote public.quotes;
    lines jsonb;
    amounts record;
begin
    perform private.quote_company(p_quote, 'invoice_from_quote');
    select * into quote from public.quotes where id = p_quote for no key update;
    if private.invoice_made_before(p_id, quote.company_id, quote.customer_id, p_quote) then
        return p_id;
    end if;
    if exists (select 1 from public.invoices where quote_id = p_quote and status <> 'cancelled') then
        raise exception 'the quote has an invoice already' using errcode = 'P0001';
    end if;
    perform private.check_invoice_terms(p_vat_rate, p_due_days);
    -- A name given to a line is a description like a free invoice's: at most 500 characters.
    if exists (select 1 from jsonb_each(case when jsonb_typeof(p_names -> 'items') = 'object' then p_names -> 'items'
                                             else '{}'::jsonb end) n
                   where jsonb_typeof(n.value) = 'string' and char_length(n.value #>> '{}') > 500)
       or exists (select 1 from jsonb_array_elements(case when jsonb_typeof(p_names -> 'services') = 'array' then p_names -> 'services'
                                                          else '[]'::jsonb end) n
                      where jsonb_typeof(n) = 'string' and char_length(n #>> '{}') > 500) then
        raise exception 'a line''s description must be a text of at most 500 characters' using errcode = '22023';
    end if;
    with source as (
        select 0 as part, coalesce(sort, 0) as sort, created_at, id::text as tie,
               coalesce(private.given_name(p_names -> 'items' -> id::text), to_jsonb(name)) as name,
               qty::numeric as qty, coalesce(unit_price, 0) as price
            from public.quote_items where quote_id = p_quote and company_id = quote.company_id
        union all
        select 1, position, null, null,
               coalesce(private.given_name(p_names -> 'services' -> (row_number() over (order by position) - 1)::integer),
                        line -> 'name'),
               private.number_or(line -> 'qty', 1), private.number_or(line -> 'price', 0)
            from jsonb_array_elements(case when jsonb_typeof(quote.services) = 'array' then quote.services else '[]'::jsonb end)
                 with ordinality t(line, position)
            where jsonb_typeof(line) = 'object'),
    numbered as (
        select row_number() over (order by part, sort, created_at, tie) as position, * from source)
    select coalesce(jsonb_agg(jsonb_build_object(
               'position', position,
               'description', case when jsonb_typeof(name) = 'string' then name else '""'::jsonb end,
               'qty', qty, 'unit_price', price, 'total', round(qty * price, 2)) order by position), '[]'::jsonb)
        into lines from numbered;
    select * into amounts from private.quote_amounts(quote.id, quote.company_id, quote.services, quote.discount_pct, quote.vat_rate);
    if amounts.discount <> 0 then
        lines := lines || jsonb_build_array(jsonb_build_object(
            'position', null, 'kind', 'discount', 'discount_pct', quote.discount_pct,
            'description', 'Discount ' || trim_scale(quote.discount_pct)::text || '%',
            'qty', 1, 'unit_price', -amounts.discount, 'total', -amounts.discount));
    end if;
    return private.store_invoice(p_id, quote.company_id, quote.customer_id, quote.id, lines,
                                 amounts.subtotal - amounts.discount, p_vat_rate, p_due_days, null);
end
$$;

revoke all on function private.quote_amounts(uuid, uuid, jsonb, numeric, numeric), private.keep_quote_amounts(),
    private.tally_quote_amounts() from public;

-- The quotes stored before: their amounts as these rules make them. A quote whose services hold
-- amounts beyond a total's range keeps its figures until the file that bounds the values mends its
-- services and counts it again.
do $$
declare
    each_quote uuid;
begin
    for each_quote in select id from public.quotes loop
        begin
            perform private.recalc_quote(each_quote);
        exception when check_violation or numeric_value_out_of_range then
            raise warning 'the amounts of quote % are beyond their range: left as they were', each_quote;
        end;
    end loop;
end
$$;
