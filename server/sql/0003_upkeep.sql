-- What the database keeps by itself: per-company numbers, the time of each column's last edit,
-- stock levels from stock moves and an invoice's paid sum from its payments.

-- The digits after the last "-" of a number ("Q-0042" → 42), none when there are none.
create or replace function private.number_value(p_number text) returns numeric
    language sql immutable
    as $$ select substring(p_number from '-(\d+)$')::numeric $$;

-- The number of a new row: the prefix, "-" and at least 4 digits, one more than the last number
-- its company was given in this column (the counter starts from the highest stored number).
-- Arguments: the column and the prefix. A number the backend gives itself (a procedure, the
-- service role) is kept and moves the counter past it. The counter row is the lock: two inserts
-- at once take turns, and a number stays given even when its row is deleted. Runs as the owner:
-- the counters are out of the writer's reach.
create or replace function private.next_number() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
declare
    target text := tg_argv[0];
    prefix text := tg_argv[1];
    counter text := tg_table_name || '.' || tg_argv[0];
    given text := to_jsonb(new) ->> tg_argv[0];
    highest numeric;
    next numeric;
begin
    if new.company_id is null then
        return new;
    end if;
    if given is null then
        update private.number_counters set last = last + 1
            where company_id = new.company_id and name = counter
            returning last into next;
    end if;
    if next is null then
        execute format('select coalesce(max(private.number_value(%I)), 0) from %I.%I where company_id = $1',
                       target, tg_table_schema, tg_table_name)
            into highest using new.company_id;
        if given is null then
            insert into private.number_counters (company_id, name, last) values (new.company_id, counter, highest + 1)
                on conflict (company_id, name) do update set last = number_counters.last + 1
                returning last into next;
        else
            insert into private.number_counters (company_id, name, last)
                values (new.company_id, counter, greatest(highest, coalesce(private.number_value(given), 0)))
                on conflict (company_id, name) do update
                    set last = greatest(number_counters.last, coalesce(private.number_value(given), 0));
            return new;
        end if;
    end if;
    new := jsonb_populate_record(new, jsonb_build_object(target,
        prefix || '-' || case when next < 10000 then lpad(next::text, 4, '0') else next::text end));
    return new;
end
$$;

-- Numbers are the backend's: a user's request that writes one, or changes one, is refused.
-- Runs as the writer, so that the backend's own procedures (which run as their owner) and the
-- service role may.
create or replace function private.keep_number() returns trigger
    language plpgsql set search_path = ''
    as $$
declare
    target text := tg_argv[0];
begin
    if current_user in ('authenticated', 'anon')
       and (case when tg_op = 'INSERT' then to_jsonb(new) ->> target is not null
                 else to_jsonb(new) ->> target is distinct from to_jsonb(old) ->> target end) then
        raise exception 'the % is given by the backend', target using errcode = '42501';
    end if;
    return new;
end
$$;

create trigger keep_number before insert or update on public.quotes
    for each row execute function private.keep_number('number');
create trigger next_number before insert on public.quotes
    for each row execute function private.next_number('number', 'Q');
create trigger keep_number before insert or update on public.orders
    for each row execute function private.keep_number('number');
create trigger next_number before insert on public.orders
    for each row execute function private.next_number('number', 'P');
create trigger keep_number before insert or update on public.purchase_orders
    for each row execute function private.keep_number('number');
create trigger next_number before insert on public.purchase_orders
    for each row execute function private.next_number('number', 'PO');
create trigger keep_number before insert or update on public.offcuts
    for each row execute function private.keep_number('code');
create trigger next_number before insert on public.offcuts
    for each row execute function private.next_number('code', 'OC');
create trigger keep_number before insert or update on public.invoices
    for each row execute function private.keep_number('number');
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
-- Levels are brought up to date one (company, article) at a time, under a lock of their own.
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

-- Takes the level locks of the (company, article) pairs, always in the order of their keys: two
-- transactions that book the same articles in another order (two orders' materials, two
-- receipts) then wait for each other instead of each holding what the other needs.
create or replace function private.lock_stock_levels(p_companies uuid[], p_articles uuid[]) returns void
    language plpgsql security definer set search_path = ''
    as $$
declare
    each_key integer;
begin
    for each_key in
        select distinct hashtext(c::text || a::text) from unnest(p_companies, p_articles) t(c, a)
            where c is not null and a is not null order by 1
    loop
        perform pg_advisory_xact_lock(hashtext('stock_levels'), each_key);
    end loop;
end
$$;

-- Once per statement, so that the levels of every article it moved are locked in one order.
create or replace function private.keep_stock_levels() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
declare
    companies uuid[];
    articles uuid[];
    touched record;
begin
    if tg_op = 'INSERT' then
        select array_agg(company_id), array_agg(article_id) into companies, articles from moved_in;
    elsif tg_op = 'DELETE' then
        select array_agg(company_id), array_agg(article_id) into companies, articles from moved_out;
    else
        select array_agg(company_id), array_agg(article_id) into companies, articles
            from (select company_id, article_id from moved_in union all select company_id, article_id from moved_out) m;
    end if;
    perform private.lock_stock_levels(companies, articles);
    for touched in select distinct c, a from unnest(companies, articles) t(c, a) loop
        perform private.refresh_stock_level(touched.c, touched.a);
    end loop;
    return null;
end
$$;

create trigger keep_stock_levels after insert on public.stock_moves
    referencing new table as moved_in
    for each statement execute function private.keep_stock_levels();
create trigger keep_stock_levels_changed after update on public.stock_moves
    referencing old table as moved_out new table as moved_in
    for each statement execute function private.keep_stock_levels();
create trigger keep_stock_levels_removed after delete on public.stock_moves
    referencing old table as moved_out
    for each statement execute function private.keep_stock_levels();

-- An invoice's paid sum follows its payments, a refund counting against it whatever the sign it
-- was stored with. The invoice row is locked before the payments are summed, in a statement of
-- its own: a payment whose transaction commits meanwhile is counted, not lost. The lock leaves
-- the invoice's key alone: the payment's insert already holds a key share on the invoice, and two
-- payments each holding theirs would wait for each other under a stronger one.
create or replace function private.refresh_invoice_paid(p_invoice uuid) returns void
    language plpgsql security definer set search_path = ''
    as $$
begin
    perform 1 from public.invoices where id = p_invoice for no key update;
    update public.invoices
        set paid = (select round(coalesce(sum(case when kind = 'refund' then -abs(amount) else amount end), 0), 2)
                      from public.payments where invoice_id = p_invoice)
        where id = p_invoice;
end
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
