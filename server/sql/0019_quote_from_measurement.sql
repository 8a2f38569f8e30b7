-- A quote made from a site measurement in one step: the quote and the measurement's link to it
-- are written together, so that no quote stays behind without its measurement when the link
-- would be refused (the reseller makes quotes but writes no visits), and a measurement gets one
-- quote however many computers press at once.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0019_quote_from_measurement');

-- The table of who calls each procedure gains its line; the lines written before stay as they are.
alter function private.procedure_roles() rename to procedure_roles_before_measurement_quotes;
create function private.procedure_roles() returns table (name text, checks text, roles text[])
    language sql immutable set search_path = ''
    as $$
    select * from private.procedure_roles_before_measurement_quotes()
    union all
    values ('create_quote_for_measurement', 'roles', '{owner,admin,sales,accountant,partner}'::text[])
$$;

-- A "draft" quote with the client's id, made as create_quote_with_id makes one, for the company
-- of the site measurement p_visit, which is linked to it in the same transaction; answers the
-- quote's id. A measurement that holds a quote already (made by another computer, or by this call
-- sent before with its answer lost) answers that quote and makes none. A measurement that does
-- not exist, or is another company's, answers P0002 "measurement not found"; a member whose role
-- makes no quotes is refused (42501). Runs as its owner: quotes are made by procedures alone, and
-- the roles that make quotes need not write visits to link one.
create or replace function public.create_quote_for_measurement(p_id uuid, p_visit uuid, p_customer uuid, p_title text)
    returns uuid
    language plpgsql security definer set search_path = ''
    as $$
declare
    v_company uuid;
    visit public.visits;
    company public.companies;
begin
    select company_id into v_company from public.visits where id = p_visit and kind = 'measurement';
    perform private.procedure_role('create_quote_for_measurement', v_company, 'P0002', 'measurement not found');
    -- The measurement's lock makes the calls for it one after the other: the later ones find its quote.
    select * into visit from public.visits where id = p_visit for update;
    if visit.quote_id is not null then
        return visit.quote_id;
    end if;
    -- A customer of another company is as missing as one that does not exist.
    if p_customer is not null and not exists (select 1 from public.customers where id = p_customer and company_id = v_company) then
        raise exception 'insert or update on table "quotes" violates foreign key constraint "quotes_customer_id_fkey"'
            using errcode = '23503';
    end if;
    select * into company from public.companies where id = v_company;
    insert into public.quotes (id, company_id, customer_id, title, status, vat_rate, language, notes, valid_until)
        values (p_id, v_company, p_customer, p_title, 'draft', coalesce(company.vat_rate, 18), coalesce(company.locale, 'sq'),
                company.quote_terms, private.today() + coalesce(company.quote_valid_days, 15));
    update public.visits set quote_id = p_id where id = p_visit;
    return p_id;
end
$$;

revoke all on function private.procedure_roles(), private.procedure_roles_before_measurement_quotes() from public, anon, authenticated;
revoke all on function public.create_quote_for_measurement(uuid, uuid, uuid, text) from public;
grant execute on function public.create_quote_for_measurement(uuid, uuid, uuid, text) to authenticated, service_role;
