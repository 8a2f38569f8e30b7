-- A quote is made only from a site measurement sent to the office, and the measurement shows it
-- once it is whole: create_quote_for_measurement makes the quote and records it as the
-- measurement's, the program saves its positions, and link_measurement_quote then links the
-- measurement to it. A press that failed halfway (a position refused, the network gone) leaves
-- the measurement unlinked, still offering Create quote, and the next press, on any computer,
-- takes up the same quote instead of making a second one.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0022_measurement_quote_steps');

-- The quote that Create quote made from each site measurement, before and after it is linked.
create table private.measurement_quotes (
    visit_id uuid primary key references public.visits (id) on delete cascade,
    quote_id uuid not null references public.quotes (id) on delete cascade
);
create index measurement_quotes_quote_id_idx on private.measurement_quotes (quote_id);
revoke all on table private.measurement_quotes from public, anon, authenticated;

-- The table of who calls each procedure gains its line; the lines written before stay as they are.
alter function private.procedure_roles() rename to procedure_roles_before_measurement_links;
create function private.procedure_roles() returns table (name text, checks text, roles text[])
    language sql immutable set search_path = ''
    as $$
    select * from private.procedure_roles_before_measurement_links()
    union all
    values ('link_measurement_quote', 'roles', '{owner,admin,sales,accountant,partner}'::text[])
$$;

-- The site measurement p_visit, locked, for a role of its company that may call the procedure; one
-- that does not exist, is no measurement or is another company's answers P0002 alike.
create or replace function private.measurement_for(p_visit uuid, p_procedure text) returns public.visits
    language plpgsql security definer set search_path = ''
    as $$
declare
    v_company uuid;
    visit public.visits;
begin
    select company_id into v_company from public.visits where id = p_visit and kind = 'measurement';
    perform private.procedure_role(p_procedure, v_company, 'P0002', 'measurement not found');
    -- The measurement's lock makes the calls for it one after the other: the later ones find its quote.
    select * into visit from public.visits where id = p_visit for update;
    return visit;
end
$$;

-- A "draft" quote with the client's id, made as create_quote_with_id makes one, for the company
-- of the site measurement p_visit, which must have been sent to the office (P0001 otherwise);
-- answers the quote's id. The quote is recorded as the measurement's, and linked to it by
-- link_measurement_quote once its positions are saved. A measurement that holds a quote, or for
-- which an earlier call made one (another computer's, or this call sent before with its answer
-- lost, or a press whose positions were not all saved), answers that quote and makes none. A
-- measurement that does not exist, or is another company's, answers P0002 "measurement not found";
-- a member whose role makes no quotes is refused (42501). Runs as its owner: quotes are made by
-- procedures alone, and the roles that make quotes need not write visits to link one.
create or replace function public.create_quote_for_measurement(p_id uuid, p_visit uuid, p_customer uuid, p_title text)
    returns uuid
    language plpgsql security definer set search_path = ''
    as $$
declare
    visit public.visits;
    company public.companies;
    made uuid;
begin
    visit := private.measurement_for(p_visit, 'create_quote_for_measurement');
    if visit.sent_at is null then
        raise exception 'the measurement was not sent to the office' using errcode = 'P0001';
    end if;
    if visit.quote_id is not null then
        return visit.quote_id;
    end if;
    select quote_id into made from private.measurement_quotes where visit_id = p_visit;
    if made is not null then
        return made;
    end if;
    -- A customer of another company is as missing as one that does not exist.
    if p_customer is not null and not exists (select 1 from public.customers where id = p_customer and company_id = visit.company_id) then
        raise exception 'insert or update on table "quotes" violates foreign key constraint "quotes_customer_id_fkey"'
            using errcode = '23503';
    end if;
    select * into company from public.companies where id = visit.company_id;
    insert into public.quotes (id, company_id, customer_id, title, status, vat_rate, language, notes, valid_until)
        values (p_id, visit.company_id, p_customer, p_title, 'draft', coalesce(company.vat_rate, 18), coalesce(company.locale, 'sq'),
                company.quote_terms, private.today() + coalesce(company.quote_valid_days, 15));
    insert into private.measurement_quotes (visit_id, quote_id) values (p_visit, p_id);
    return p_id;
end
$$;

-- Links the site measurement p_visit to the quote create_quote_for_measurement made for it, for
-- the same roles. A measurement linked to that quote already is no failure (the call sent again
-- after its answer was lost); a quote that is not the one made for the measurement answers P0002
-- "quote not found", a measurement linked to another quote P0001; a measurement that does not
-- exist, or is another company's, answers P0002 "measurement not found".
create or replace function public.link_measurement_quote(p_visit uuid, p_quote uuid) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    visit public.visits;
    made uuid;
begin
    visit := private.measurement_for(p_visit, 'link_measurement_quote');
    if p_quote is not null and visit.quote_id = p_quote then
        return;
    end if;
    select quote_id into made from private.measurement_quotes where visit_id = p_visit;
    if made is null or made is distinct from p_quote then
        raise exception 'quote not found' using errcode = 'P0002';
    end if;
    if visit.quote_id is not null then
        raise exception 'the measurement holds another quote' using errcode = 'P0001';
    end if;
    update public.visits set quote_id = p_quote where id = p_visit;
end
$$;

revoke all on function private.procedure_roles(), private.procedure_roles_before_measurement_links() from public, anon, authenticated;
revoke all on function private.measurement_for(uuid, text) from public, anon, authenticated;
revoke all on function public.create_quote_for_measurement(uuid, uuid, uuid, text) from public;
grant execute on function public.create_quote_for_measurement(uuid, uuid, uuid, text) to authenticated, service_role;
revoke all on function public.link_measurement_quote(uuid, uuid) from public;
grant execute on function public.link_measurement_quote(uuid, uuid) to authenticated, service_role;
