-- Setting up a company, purchase orders and invoices.

-- These now take the client's id of the row they make.
drop function if exists public.create_purchase_order(uuid, uuid);
drop function if exists public.create_invoice(uuid, uuid, jsonb, numeric, integer, text);
drop function if exists public.invoice_from_quote(uuid, integer, numeric);
drop function if exists public.invoice_from_quote(uuid, uuid, integer, numeric);
drop function if exists private.store_invoice(uuid, uuid, uuid, jsonb, numeric, numeric, integer, text);

-- The caller's new company, with the caller as its active owner. The client makes the id, so a
-- call repeated after its answer was lost answers the same company; an id another company has
-- is a duplicate (23505). A user owns at most 5 companies: a sixth is refused with the code
-- LIMIT (answered 400, detail "companies"). Runs as its owner: nobody inserts companies or
-- memberships directly.
create or replace function public.create_company(p_id uuid, p_name text, p_city text, p_phone text) returns uuid
    language plpgsql security definer set search_path = ''
    as $$
declare
    companies_per_user constant integer := 5;
    caller uuid := private.caller();
begin
    if p_id is null then
        raise exception 'null value in column "id" of relation "companies" violates not-null constraint' using errcode = '23502';
    end if;
    if exists (select 1 from public.companies where id = p_id) then
        if exists (select 1 from public.memberships
                       where company_id = p_id and user_id = caller and role = 'owner') then
            return p_id;
        end if;
        raise exception 'duplicate key value violates unique constraint "companies_pkey"' using errcode = '23505';
    end if;
    perform pg_advisory_xact_lock(hashtext('companies'), hashtext(caller::text));
    if (select count(*) from public.memberships where user_id = caller and role = 'owner') >= companies_per_user then
        raise exception 'a user owns at most % companies', companies_per_user using errcode = 'LIMIT', detail = 'companies';
    end if;
    insert into public.companies (id, name, city, phone, status) values (p_id, p_name, p_city, p_phone, 'active');
    insert into public.memberships (company_id, user_id, role, is_active) values (p_id, caller, 'owner', true);
    return p_id;
end
$$;

-- A "draft" purchase order with the client's id for one of the company's suppliers, answered as
-- its id in text. The same call again answers that order, also when it comes while the first is
-- still running (they take turns on the id); another row with the id is a duplicate.
-- For the cost roles only, as the purchase tables are; runs as the caller.
create or replace function public.create_purchase_order(p_id uuid, p_company uuid, p_supplier uuid) returns text
    language plpgsql set search_path = ''
    as $$
begin
    perform private.procedure_role('create_purchase_order', p_company);
    if p_id is null then
        raise exception 'null value in column "id" of relation "purchase_orders" violates not-null constraint' using errcode = '23502';
    end if;
    if not exists (select 1 from public.suppliers where id = p_supplier and company_id = p_company) then
        raise exception 'supplier not found' using errcode = 'P0002';
    end if;
    perform pg_advisory_xact_lock(hashtext('purchase_orders'), hashtext(p_id::text));
    if exists (select 1 from public.purchase_orders where id = p_id and company_id = p_company and supplier_id = p_supplier) then
        return p_id::text;
    end if;
    -- Another company's order with the id is not visible here: its key refuses the insert (23505).
    insert into public.purchase_orders (id, company_id, supplier_id, status, total)
        values (p_id, p_company, p_supplier, 'draft', 0);
    return p_id::text;
end
$$;

-- Invoices are written by these procedures only (runs as their owner), for the finance roles.
-- An "issued" invoice with its lines numbered from 1, each total qty × unit price to the cent;
-- the VAT on the net amount to the cent; issued today, due p_due_days later; numbered by the
-- trigger ("F-0001", … per company).
create or replace function private.store_invoice(p_id uuid, p_company uuid, p_customer uuid, p_quote uuid, p_lines jsonb,
                                                 p_net numeric, p_vat_rate numeric, p_due_days integer, p_notes text)
    returns uuid
    language plpgsql set search_path = ''
    as $$
declare
    net numeric := round(p_net, 2);
    tax numeric := round(round(p_net, 2) * p_vat_rate / 100, 2);
    created uuid;
begin
    insert into public.invoices (id, company_id, customer_id, quote_id, status, issue_date, due_date, lines, subtotal,
                                 vat_rate, vat, total, paid, notes)
        values (p_id, p_company, p_customer, p_quote, 'issued', private.today(), private.today() + p_due_days, p_lines,
                net, p_vat_rate, tax, round(net + tax, 2), 0, p_notes)
        returning id into created;
    return created;
end
$$;

-- Whether the invoice p_id was made by the same call already (after its answer was lost): then
-- nothing is made and no number used up. Any other invoice with the id is a duplicate (23505).
-- Calls with one id take turns, so a repeat that comes while the first still runs answers its
-- invoice too.
create or replace function private.invoice_made_before(p_id uuid, p_company uuid, p_customer uuid, p_quote uuid)
    returns boolean
    language plpgsql set search_path = ''
    as $$
declare
    made public.invoices;
begin
    if p_id is null then
        raise exception 'null value in column "id" of relation "invoices" violates not-null constraint' using errcode = '23502';
    end if;
    perform pg_advisory_xact_lock(hashtext('invoices'), hashtext(p_id::text));
    select * into made from public.invoices where id = p_id;
    if not found then
        return false;
    end if;
    if made.company_id = p_company and made.customer_id is not distinct from p_customer
       and made.quote_id is not distinct from p_quote then
        return true;
    end if;
    raise exception 'duplicate key value violates unique constraint "invoices_pkey"' using errcode = '23505';
end
$$;

create or replace function private.check_invoice_terms(p_vat_rate numeric, p_due_days integer) returns void
    language plpgsql immutable set search_path = ''
    as $$
begin
    -- NaN is above every number, so "<= 100" keeps it out too.
    if p_vat_rate is null or not (p_vat_rate >= 0 and p_vat_rate <= 100) then
        raise exception 'p_vat_rate must be a number from 0 to 100' using errcode = '22023';
    end if;
    if p_due_days is null or p_due_days < 0 or p_due_days > 9999 then
        raise exception 'p_due_days must be a whole number from 0 to 9999' using errcode = '22023';
    end if;
end
$$;

create or replace function public.create_invoice(p_id uuid, p_company uuid, p_customer uuid, p_lines jsonb, p_vat_rate numeric,
                                                 p_due_days integer, p_notes text)
    returns uuid
    language plpgsql security definer set search_path = ''
    as $$
declare
    lines jsonb;
    net numeric;
begin
    perform private.procedure_role('create_invoice', p_company);
    if private.invoice_made_before(p_id, p_company, p_customer, null) then
        return p_id;
    end if;
    if p_customer is not null
       and not exists (select 1 from public.customers where id = p_customer and company_id = p_company) then
        raise exception 'customer not found' using errcode = 'P0002';
    end if;
    if jsonb_typeof(p_lines) is distinct from 'array' or jsonb_array_length(p_lines) not between 1 and 1000 then
        raise exception 'p_lines must name from 1 to 1000 lines' using errcode = '22023';
    end if;
    if exists (select 1 from jsonb_array_elements(p_lines) line where jsonb_typeof(line) <> 'object') then
        raise exception 'a line must be an object' using errcode = '22023';
    end if;
    perform private.check_invoice_terms(p_vat_rate, p_due_days);
    -- A quantity of 0 or less invoices nothing; amounts stay below a trillion euro.
    if exists (select 1 from jsonb_array_elements(p_lines) line
                   where not (private.number_or(line -> 'qty', 0) > 0 and private.number_or(line -> 'qty', 0) < 1e9)) then
        raise exception 'a line''s qty must be a number above 0 and below 1000000000' using errcode = '22023';
    end if;
    if exists (select 1 from jsonb_array_elements(p_lines) line
                   where not (private.number_or(line -> 'unit_price', 0) > -1e12 and private.number_or(line -> 'unit_price', 0) < 1e12)) then
        raise exception 'a line''s unit_price must be a number above -1000000000000 and below 1000000000000' using errcode = '22023';
    end if;
    if exists (select 1 from jsonb_array_elements(p_lines) line
                   where not private.json_text_fits(line -> 'description', 500)) then
        raise exception 'a line''s description must be a text of at most 500 characters' using errcode = '22023';
    end if;
    select jsonb_agg(jsonb_build_object(
               'position', position,
               'description', coalesce(line -> 'description', '""'::jsonb),
               'qty', private.number_or(line -> 'qty', 0),
               'unit_price', private.number_or(line -> 'unit_price', 0),
               'total', round(private.number_or(line -> 'qty', 0) * private.number_or(line -> 'unit_price', 0), 2))
               order by position),
           sum(round(private.number_or(line -> 'qty', 0) * private.number_or(line -> 'unit_price', 0), 2))
        into lines, net
        from jsonb_array_elements(p_lines) with ordinality t(line, position);
    if not (net > -1e12 and net < 1e12) then
        raise exception 'the lines'' net must be above -1000000000000 and below 1000000000000' using errcode = '22023';
    end if;
    return private.store_invoice(p_id, p_company, p_customer, null, lines, net, p_vat_rate, p_due_days, nullif(p_notes, ''));
end
$$;

-- A line's description as the client gave it: a text, else nothing.
create or replace function private.given_name(p_value jsonb) returns jsonb
    language sql immutable set search_path = ''
    as $$ select case when jsonb_typeof(p_value) = 'string' then p_value end $$;

-- The same from a quote: its positions in order and its services as lines, its customer, and
-- its own net (subtotal less discount) as it was sent. A quote with a live invoice is refused:
-- invoices of one quote are made in turn, holding the quote's row, and each looks for a live
-- invoice after its turn came. A line is described by the text p_names gives it, the client's
-- naming in the quote's language (items: position id to text; services: texts in the order of
-- the quote's services; at most 500 characters each), else by its stored name; the amounts are
-- the quote's own.
create or replace function public.invoice_from_quote(p_id uuid, p_quote uuid, p_due_days integer, p_vat_rate numeric,
                                                     p_names jsonb) returns uuid
    language plpgsql security definer set search_path = ''
    as $$
declare
    quote public.quotes;
    lines jsonb;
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
               coalesce(qty, 1)::numeric as qty, coalesce(unit_price, 0) as price
            from public.quote_items where quote_id = p_quote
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
    return private.store_invoice(p_id, quote.company_id, quote.customer_id, quote.id, lines,
                                 coalesce(quote.subtotal, 0) - coalesce(quote.discount, 0), p_vat_rate, p_due_days, null);
end
$$;

-- The id of the stock move a receipt makes for a purchase order line: made from the receipt's id
-- (the client's) and the line's, so that the same receipt can never book a line twice.
create or replace function private.receipt_move(p_receipt uuid, p_line uuid) returns uuid
    language sql immutable
    as $$ select md5(p_receipt::text || ':' || p_line::text)::uuid $$;

-- Receives a purchase order: every line with an article books what is open on it (ordered less
-- received) into stock as a "purchase" move noted with the order's number, and is marked
-- received; the order becomes "received". Answers the number of lines booked. Receipts of one
-- order take turns on the order's row and each reads the lines after its turn came, so the goods
-- are booked once however many computers press "Receive goods". The same call again (its answer
-- lost) books nothing and answers what it booked. For the cost roles; runs as its owner.
create or replace function public.receive_purchase_order(p_id uuid, p_order uuid) returns integer
    language plpgsql security definer set search_path = ''
    as $$
declare
    company uuid;
    po public.purchase_orders;
    line public.purchase_order_lines;
    booked integer := 0;
begin
    perform private.caller();
    -- Another company's order answers as one that does not exist.
    select company_id into company from public.purchase_orders where id = p_order;
    perform private.procedure_role('receive_purchase_order', company, 'P0002', 'purchase order not found');
    if p_id is null then
        raise exception 'null value in column "id" of relation "stock_moves" violates not-null constraint' using errcode = '23502';
    end if;
    select * into po from public.purchase_orders where id = p_order for no key update;
    -- The levels of every article on the order in one order before any move is booked.
    perform private.lock_stock_levels(array_agg(company_id), array_agg(article_id))
        from public.purchase_order_lines where po_id = p_order and company_id = company;
    select count(*) into booked from public.purchase_order_lines l
        join public.stock_moves m on m.id = private.receipt_move(p_id, l.id)
        where l.po_id = p_order and l.company_id = company;
    if booked > 0 then
        return booked;
    end if;
    for line in
        select * from public.purchase_order_lines
            where po_id = p_order and company_id = company and article_id is not null
              and coalesce(qty, 0) - coalesce(received_qty, 0) > 0
            order by description, id
    loop
        insert into public.stock_moves (id, company_id, article_id, kind, qty, po_id, note, actor)
            values (private.receipt_move(p_id, line.id), company, line.article_id, 'purchase',
                    coalesce(line.qty, 0) - coalesce(line.received_qty, 0), p_order, po.number, auth.uid());
        update public.purchase_order_lines set received_qty = qty where id = line.id;
        booked := booked + 1;
    end loop;
    update public.purchase_orders set status = 'received' where id = p_order;
    return booked;
end
$$;

revoke all on function public.create_company(uuid, text, text, text), public.create_purchase_order(uuid, uuid, uuid),
    public.create_invoice(uuid, uuid, uuid, jsonb, numeric, integer, text), public.invoice_from_quote(uuid, uuid, integer, numeric, jsonb),
    public.receive_purchase_order(uuid, uuid)
    from public;
grant execute on function public.create_company(uuid, text, text, text), public.create_purchase_order(uuid, uuid, uuid),
    public.create_invoice(uuid, uuid, uuid, jsonb, numeric, integer, text), public.invoice_from_quote(uuid, uuid, integer, numeric, jsonb),
    public.receive_purchase_order(uuid, uuid)
    to authenticated, service_role;
revoke all on function private.store_invoice(uuid, uuid, uuid, uuid, jsonb, numeric, numeric, integer, text),
    private.invoice_made_before(uuid, uuid, uuid, uuid), private.check_invoice_terms(numeric, integer),
    private.receipt_move(uuid, uuid), private.given_name(jsonb) from public;
