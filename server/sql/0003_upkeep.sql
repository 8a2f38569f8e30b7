-- What the database keeps by itself: per-company numbers, the time of each column's last edit,
-- stock levels from stock moves and an invoice's paid sum from its payments.

-- The next number of the row's company in this table, when the insert leaves it out:
-- prefix "-" and at least 4 digits, one more than the highest number the company has.
-- Arguments: the column and the prefix. Runs as the owner: the highest number counts rows the
-- writer may not see.
create or replace function private.next_number() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
declare
    target text := tg_argv[0];
    prefix text := tg_argv[1];
    highest integer;
    next integer;
begin
    if to_jsonb(new) ->> target is not null then
        return new;
    end if;
    perform pg_advisory_xact_lock(hashtext(tg_table_name || '.' || target), hashtext(coalesce(new.company_id::text, '')));
    execute format('select coalesce(max(substring(%I from ''-(\d{1,9})$'')::integer), 0) from %I.%I where company_id = $1',
                   target, tg_table_schema, tg_table_name)
        into highest using new.company_id;
    next := highest + 1;
    new := jsonb_populate_record(new, jsonb_build_object(target,
        prefix || '-' || case when next < 10000 then lpad(next::text, 4, '0') else next::text end));
    return new;
end
$$;

create trigger next_number before insert on public.quotes
    for each row execute function private.next_number('number', 'Q');
create trigger next_number before insert on public.orders
    for each row execute function private.next_number('number', 'P');
create trigger next_number before insert on public.purchase_orders
    for each row execute function private.next_number('number', 'PO');
create trigger next_number before insert on public.offcuts
    for each row execute function private.next_number('code', 'OC');
create trigger next_number before insert on public.invoices
    for each row execute function private.next_number('number', 'F');

-- An update that brings its edit's time (updated_at) and not the times themselves (edited_at)
-- stamps each column it changes with that time: a replayed offline edit then sets only the
-- columns no later edit has set.
create or replace function private.stamp_edits() returns trigger
    language plpgsql set search_path = ''
    as $$
declare
    before_row jsonb := to_jsonb(old);
    after_row jsonb := to_jsonb(new);
    edited jsonb;
    name text;
begin
    if new.updated_at is null or new.updated_at is not distinct from old.updated_at
       or new.edited_at is distinct from old.edited_at then
        return new;
    end if;
    edited := case when jsonb_typeof(old.edited_at) = 'object' then old.edited_at else '{}'::jsonb end;
    for name in select key from jsonb_each(after_row) loop
        if name not in ('updated_at', 'edited_at') and after_row -> name is distinct from before_row -> name then
            edited := edited || jsonb_build_object(name, new.updated_at);
        end if;
    end loop;
    new.edited_at := edited;
    return new;
end
$$;

create trigger stamp_edits before update on public.quotes
    for each row execute function private.stamp_edits();
create trigger stamp_edits before update on public.quote_items
    for each row execute function private.stamp_edits();
create trigger stamp_edits before update on public.quote_item_costs
    for each row execute function private.stamp_edits();

-- The stock level of a company's article (the row without a warehouse) is the sum of its moves.
create or replace function private.refresh_stock_level(p_company uuid, p_article uuid) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    total numeric;
begin
    -- Moves that went with their article (a cascade) leave no level behind.
    if p_company is null or p_article is null
       or not exists (select 1 from public.articles where id = p_article) then
        return;
    end if;
    perform pg_advisory_xact_lock(hashtext('stock_levels'), hashtext(p_company::text || p_article::text));
    select round(coalesce(sum(qty), 0), 6) into total
        from public.stock_moves where company_id = p_company and article_id = p_article;
    update public.stock_levels set on_hand = total, updated_at = now()
        where company_id = p_company and article_id = p_article and warehouse_id is null;
    if not found then
        insert into public.stock_levels (company_id, article_id, on_hand, updated_at)
            values (p_company, p_article, total, now());
    end if;
end
$$;

create or replace function private.keep_stock_levels() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
begin
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.refresh_stock_level(old.company_id, old.article_id);
    end if;
    if tg_op in ('INSERT', 'UPDATE') then
        perform private.refresh_stock_level(new.company_id, new.article_id);
    end if;
    return null;
end
$$;

create trigger keep_stock_levels after insert or update or delete on public.stock_moves
    for each row execute function private.keep_stock_levels();

-- An invoice's paid sum follows its payments, refunds counting against it.
create or replace function private.refresh_invoice_paid(p_invoice uuid) returns void
    language sql security definer set search_path = ''
    as $$
    update public.invoices
        set paid = (select round(coalesce(sum(case when kind = 'refund' then -amount else amount end), 0), 2)
                      from public.payments where invoice_id = p_invoice)
        where id = p_invoice
$$;

create or replace function private.keep_invoice_paid() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
begin
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.refresh_invoice_paid(old.invoice_id);
    end if;
    if tg_op in ('INSERT', 'UPDATE') then
        perform private.refresh_invoice_paid(new.invoice_id);
    end if;
    return null;
end
$$;

create trigger keep_invoice_paid after insert or update or delete on public.payments
    for each row execute function private.keep_invoice_paid();
