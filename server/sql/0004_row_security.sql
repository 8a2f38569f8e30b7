-- Row security: every request runs as `anon` (the publishable key alone) or `authenticated` (a
-- user's token, auth.uid() its user); `service_role` and the procedures that run as their owner
-- bypass it. A user reaches the rows of the companies they are an active member of, as far as
-- their role in that company allows; `anon` reaches no rows at all (the customer portal works
-- through its procedures). Writing a row needs the right on the row itself; a child row's
-- parents must be rows of the row's own company, because foreign keys ignore row security. The
-- writer need not read them (a field worker saves the visit of a customer it does not read), and
-- learns nothing more of them: another company's parent is refused as a missing one (42501).
-- A company an operator suspended gives its members nothing: only their own membership and the
-- company's row (whose status the program shows) stay readable.

-- The caller's role in an active membership of the company, unless it is suspended; null when
-- there is none.
create or replace function private.role_in(p_company uuid) returns text
    language sql stable security definer set search_path = ''
    as $$
    select m.role from public.memberships m join public.companies c on c.id = m.company_id
        where m.company_id = p_company and m.user_id = auth.uid() and m.is_active is true and c.status <> 'suspended'
$$;

-- The companies the caller is an active member of (with one of these roles, when given), suspended
-- ones left out. Policies compare a row's company with this set made an array
-- (`company_id = any (array(select …))`): the database computes it once per statement and looks
-- the rows up through the company index. (`company_id in (select …)` filters every row of the
-- table, and an `or` beside such a test does too.)
create or replace function private.member_companies(p_roles text[] default null) returns setof uuid
    language sql stable security definer set search_path = ''
    as $$
    select m.company_id from public.memberships m join public.companies c on c.id = m.company_id
        where m.user_id = auth.uid() and m.is_active is true and c.status <> 'suspended'
          and (p_roles is null or m.role = any (p_roles))
$$;

-- The suspended companies the caller is an active member of.
create or replace function private.suspended_companies() returns setof uuid
    language sql stable security definer set search_path = ''
    as $$
    select m.company_id from public.memberships m join public.companies c on c.id = m.company_id
        where m.user_id = auth.uid() and m.is_active is true and c.status = 'suspended'
$$;

-- The users with a membership (active or not) in a company the caller is an active member of:
-- the profiles the caller reads besides their own. A set, computed once per statement.
create or replace function private.co_members() returns setof uuid
    language sql stable security definer set search_path = ''
    as $$
    select distinct theirs.user_id from public.memberships theirs
        where theirs.company_id = any (array(select private.member_companies()))
$$;

-- Whether the caller is one of the service's operators.
create or replace function private.is_operator() returns boolean
    language sql stable security definer set search_path = ''
    as $$
    select exists (select 1 from private.platform_admins where user_id = auth.uid())
$$;

-- Whether the row `p_id` of the parent table `p_table` belongs to `p_company`, a company the
-- caller is an active member of: the parent checks of the policies, without reading the parent
-- as the caller. It answers that alone, false alike for another company's row and a missing one.
create or replace function private.parent_in_company(p_table text, p_id uuid, p_company uuid) returns boolean
    language sql stable security definer set search_path = ''
    as $$
    select p_company in (select private.member_companies()) and case p_table
        when 'articles' then exists (select 1 from public.articles where id = p_id and company_id = p_company)
        when 'customers' then exists (select 1 from public.customers where id = p_id and company_id = p_company)
        when 'glass_types' then exists (select 1 from public.glass_types where id = p_id and company_id = p_company)
        when 'invoices' then exists (select 1 from public.invoices where id = p_id and company_id = p_company)
        when 'orders' then exists (select 1 from public.orders where id = p_id and company_id = p_company)
        when 'purchase_orders' then exists (select 1 from public.purchase_orders where id = p_id and company_id = p_company)
        when 'quotes' then exists (select 1 from public.quotes where id = p_id and company_id = p_company)
        when 'suppliers' then exists (select 1 from public.suppliers where id = p_id and company_id = p_company)
        when 'systems' then exists (select 1 from public.systems where id = p_id and company_id = p_company)
        else false
    end
$$;

-- What the API roles may call here: the anonymous role nothing; a signed-in user what the
-- policies and the columns' defaults and checks use, each about the caller's own memberships (and
-- the rows of their companies) or the value checked. The helpers of the procedures are granted
-- where they are made.
revoke all on all functions in schema private from public, anon, authenticated;
grant execute on function private.member_companies(text[]), private.suspended_companies(), private.co_members(),
    private.is_operator(), private.today(), private.new_token(), private.parent_in_company(text, uuid, uuid)
    to authenticated, service_role;
grant execute on function private.json_number_fits(jsonb, numeric, numeric), private.json_text_fits(jsonb, integer),
    private.measurement_lines_fit(jsonb) to authenticated, service_role;

-- Table rights; row security decides which rows. Our bookkeeping in `private` has none.
grant usage on schema public to anon, authenticated, service_role;
grant select, insert, update, delete on all tables in schema public to anon, authenticated, service_role;

-- companies
alter table public.companies enable row level security;
create policy companies_read on public.companies for select to authenticated
    using (id = any (array(select private.member_companies() union all select private.suspended_companies())));
create policy companies_update on public.companies for update to authenticated
    using (id in (select private.member_companies(array['owner', 'admin'])))
    with check (id in (select private.member_companies(array['owner', 'admin'])));

-- profiles
alter table public.profiles enable row level security;
create policy profiles_read on public.profiles for select to authenticated
    using (id = any (array(select auth.uid() union all select private.co_members())));
create policy profiles_update on public.profiles for update to authenticated
    using (id = (select auth.uid()))
    with check (id = (select auth.uid()));

-- memberships
alter table public.memberships enable row level security;
create policy memberships_read on public.memberships for select to authenticated
    using (user_id = (select auth.uid()) or company_id = any (array(select private.member_companies())));
-- Nobody changes or removes an owner's membership or their own, nor makes anyone owner; a role is
-- one of the roles. (Leaving a company is leave_company; a membership's user never changes.)
create policy memberships_update on public.memberships for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])) and user_id <> (select auth.uid())
           and role in ('admin', 'sales', 'production', 'field', 'accountant', 'partner'))
    with check (company_id in (select private.member_companies(array['owner', 'admin'])) and user_id <> (select auth.uid())
                and role in ('admin', 'sales', 'production', 'field', 'accountant', 'partner'));
create policy memberships_delete on public.memberships for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])) and role <> 'owner' and user_id <> (select auth.uid()));

-- invitations
alter table public.invitations enable row level security;
create policy invitations_read on public.invitations for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin']))));
create policy invitations_delete on public.invitations for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- company_assets
alter table public.company_assets enable row level security;
create policy company_assets_read on public.company_assets for select to authenticated
    using (company_id = any (array(select private.member_companies())));
create policy company_assets_insert on public.company_assets for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy company_assets_update on public.company_assets for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy company_assets_delete on public.company_assets for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- customers: read by every role but the field worker (production's orders name them), written by
-- the quotes module's roles.
alter table public.customers enable row level security;
create policy customers_read on public.customers for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'sales', 'production', 'accountant', 'partner']))));
create policy customers_insert on public.customers for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant', 'partner'])));
create policy customers_update on public.customers for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant', 'partner'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant', 'partner'])));
create policy customers_delete on public.customers for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant', 'partner'])));

-- quotes: read as customers are, changed by the quotes module's roles; made by
-- create_quote_with_id (number, defaults, token) and deleted by no request.
alter table public.quotes enable row level security;
create policy quotes_read on public.quotes for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'sales', 'production', 'accountant', 'partner']))));
create policy quotes_update on public.quotes for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant', 'partner'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant', 'partner']))
        and (customer_id is null or private.parent_in_company('customers', customer_id, quotes.company_id)));

-- quote_items: read by the office roles; written by no request. Labels, order, totals and the
-- trace of deleted positions are kept by the procedures that write positions (save_quote_item,
-- delete_quote_item, set_quote_total, recalc_quote).
alter table public.quote_items enable row level security;
create policy quote_items_read on public.quote_items for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'sales', 'production', 'accountant', 'partner']))));

-- quote_item_costs: read by the roles that see costs; written with its position by
-- save_quote_item alone.
alter table public.quote_item_costs enable row level security;
create policy quote_item_costs_read on public.quote_item_costs for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'accountant']))));

-- sketch_reads: stored and closed by the quotes module's photo import, deleted by no request.
alter table public.sketch_reads enable row level security;
create policy sketch_reads_read on public.sketch_reads for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'sales', 'production', 'accountant', 'partner']))));
create policy sketch_reads_insert on public.sketch_reads for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant', 'partner']))
        and (quote_id is null or private.parent_in_company('quotes', quote_id, sketch_reads.company_id)));
create policy sketch_reads_update on public.sketch_reads for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant', 'partner'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant', 'partner']))
        and (quote_id is null or private.parent_in_company('quotes', quote_id, sketch_reads.company_id)));

-- orders
alter table public.orders enable row level security;
create policy orders_read on public.orders for select to authenticated
    using (company_id = any (array(select private.member_companies())));

-- order_items
alter table public.order_items enable row level security;
create policy order_items_read on public.order_items for select to authenticated
    using (company_id = any (array(select private.member_companies())));

-- units
alter table public.units enable row level security;
create policy units_read on public.units for select to authenticated
    using (company_id = any (array(select private.member_companies())));

-- systems
alter table public.systems enable row level security;
create policy systems_read on public.systems for select to authenticated
    using (company_id = any (array(select private.member_companies())));
create policy systems_insert on public.systems for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy systems_update on public.systems for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy systems_delete on public.systems for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- articles
alter table public.articles enable row level security;
create policy articles_read on public.articles for select to authenticated
    using (company_id = any (array(select private.member_companies())));
create policy articles_insert on public.articles for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin']))
        and (system_id is null or private.parent_in_company('systems', system_id, articles.company_id)));
create policy articles_update on public.articles for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin']))
        and (system_id is null or private.parent_in_company('systems', system_id, articles.company_id)));
create policy articles_delete on public.articles for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- glass_types
alter table public.glass_types enable row level security;
create policy glass_types_read on public.glass_types for select to authenticated
    using (company_id = any (array(select private.member_companies())));
create policy glass_types_insert on public.glass_types for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy glass_types_update on public.glass_types for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy glass_types_delete on public.glass_types for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- colors
alter table public.colors enable row level security;
create policy colors_read on public.colors for select to authenticated
    using (company_id = any (array(select private.member_companies())));
create policy colors_insert on public.colors for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy colors_update on public.colors for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy colors_delete on public.colors for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- norms
alter table public.norms enable row level security;
create policy norms_read on public.norms for select to authenticated
    using (company_id = any (array(select private.member_companies())));
create policy norms_insert on public.norms for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin']))
        and (article_id is null or private.parent_in_company('articles', article_id, norms.company_id))
        and (system_id is null or private.parent_in_company('systems', system_id, norms.company_id)));
create policy norms_update on public.norms for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin']))
        and (article_id is null or private.parent_in_company('articles', article_id, norms.company_id))
        and (system_id is null or private.parent_in_company('systems', system_id, norms.company_id)));
create policy norms_delete on public.norms for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- article_costs
alter table public.article_costs enable row level security;
create policy article_costs_read on public.article_costs for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'accountant']))));
create policy article_costs_insert on public.article_costs for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin']))
        and (article_id is null or private.parent_in_company('articles', article_id, article_costs.company_id)));
create policy article_costs_update on public.article_costs for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin']))
        and (article_id is null or private.parent_in_company('articles', article_id, article_costs.company_id)));
create policy article_costs_delete on public.article_costs for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- glass_costs
alter table public.glass_costs enable row level security;
create policy glass_costs_read on public.glass_costs for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'accountant']))));
create policy glass_costs_insert on public.glass_costs for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin']))
        and (glass_id is null or private.parent_in_company('glass_types', glass_id, glass_costs.company_id)));
create policy glass_costs_update on public.glass_costs for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin']))
        and (glass_id is null or private.parent_in_company('glass_types', glass_id, glass_costs.company_id)));
create policy glass_costs_delete on public.glass_costs for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- warehouses
alter table public.warehouses enable row level security;
create policy warehouses_read on public.warehouses for select to authenticated
    using (company_id = any (array(select private.member_companies())));
create policy warehouses_insert on public.warehouses for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy warehouses_update on public.warehouses for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin'])));
create policy warehouses_delete on public.warehouses for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin'])));

-- stock_levels
alter table public.stock_levels enable row level security;
create policy stock_levels_read on public.stock_levels for select to authenticated
    using (company_id = any (array(select private.member_companies())));

-- suppliers
alter table public.suppliers enable row level security;
create policy suppliers_read on public.suppliers for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'accountant']))));
create policy suppliers_insert on public.suppliers for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])));
create policy suppliers_update on public.suppliers for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])));
create policy suppliers_delete on public.suppliers for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])));

-- purchase_orders
alter table public.purchase_orders enable row level security;
create policy purchase_orders_read on public.purchase_orders for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'accountant']))));
create policy purchase_orders_insert on public.purchase_orders for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'accountant']))
        and (supplier_id is null or private.parent_in_company('suppliers', supplier_id, purchase_orders.company_id)));
create policy purchase_orders_update on public.purchase_orders for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'accountant']))
        and (supplier_id is null or private.parent_in_company('suppliers', supplier_id, purchase_orders.company_id)));
create policy purchase_orders_delete on public.purchase_orders for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])));

-- purchase_order_lines
alter table public.purchase_order_lines enable row level security;
create policy purchase_order_lines_read on public.purchase_order_lines for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'accountant']))));
create policy purchase_order_lines_insert on public.purchase_order_lines for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'accountant']))
        and (po_id is null or private.parent_in_company('purchase_orders', po_id, purchase_order_lines.company_id))
        and (article_id is null or private.parent_in_company('articles', article_id, purchase_order_lines.company_id)));
create policy purchase_order_lines_update on public.purchase_order_lines for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'accountant']))
        and (po_id is null or private.parent_in_company('purchase_orders', po_id, purchase_order_lines.company_id))
        and (article_id is null or private.parent_in_company('articles', article_id, purchase_order_lines.company_id)));
create policy purchase_order_lines_delete on public.purchase_order_lines for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])));

-- stock_moves: read by the roles with the production module (and finance's cost roles), written
-- by hand by the stock screen's roles, for an order's consumption by the production module's,
-- for a purchase order's receipt by the cost roles; `actor` is always the writer (0014).
alter table public.stock_moves enable row level security;
create policy stock_moves_read on public.stock_moves for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'production', 'sales', 'accountant']))));
create policy stock_moves_insert on public.stock_moves for insert to authenticated
    with check (((order_id is null and po_id is null
                  and company_id in (select private.member_companies(array['owner', 'admin', 'production', 'sales'])))
                 or (order_id is not null and po_id is null and kind = 'consume'
                     and company_id in (select private.member_companies(array['owner', 'admin', 'production', 'sales', 'accountant']))))
        and (article_id is null or private.parent_in_company('articles', article_id, stock_moves.company_id))
        and (po_id is null or private.parent_in_company('purchase_orders', po_id, stock_moves.company_id))
        and (order_id is null or private.parent_in_company('orders', order_id, stock_moves.company_id)));

-- offcuts
alter table public.offcuts enable row level security;
create policy offcuts_read on public.offcuts for select to authenticated
    using (company_id = any (array(select private.member_companies())));
create policy offcuts_insert on public.offcuts for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'production', 'sales']))
        and (article_id is null or private.parent_in_company('articles', article_id, offcuts.company_id)));
create policy offcuts_update on public.offcuts for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'production', 'sales'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'production', 'sales']))
        and (article_id is null or private.parent_in_company('articles', article_id, offcuts.company_id)));
create policy offcuts_delete on public.offcuts for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'production', 'sales'])));

-- visits: a field worker reaches only the visits made by or given to them.
alter table public.visits enable row level security;
create policy visits_read on public.visits for select to authenticated
    using (company_id = any (array(select private.member_companies()))
        and (company_id <> all (array(select private.member_companies(array['field'])))
             or created_by = (select auth.uid()) or assignees ? ((select auth.uid())::text)));
create policy visits_insert on public.visits for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'field']))
        and (company_id not in (select private.member_companies(array['field']))
             or created_by = (select auth.uid()) or assignees ? ((select auth.uid())::text))
        and (customer_id is null or private.parent_in_company('customers', customer_id, visits.company_id))
        and (quote_id is null or private.parent_in_company('quotes', quote_id, visits.company_id)));
create policy visits_update on public.visits for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'field']))
        and (company_id not in (select private.member_companies(array['field']))
             or created_by = (select auth.uid()) or assignees ? ((select auth.uid())::text)))
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'field']))
        and (company_id not in (select private.member_companies(array['field']))
             or created_by = (select auth.uid()) or assignees ? ((select auth.uid())::text))
        and (customer_id is null or private.parent_in_company('customers', customer_id, visits.company_id))
        and (quote_id is null or private.parent_in_company('quotes', quote_id, visits.company_id)));
create policy visits_delete on public.visits for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'field']))
        and (company_id not in (select private.member_companies(array['field']))
             or created_by = (select auth.uid()) or assignees ? ((select auth.uid())::text)));

-- invoices
alter table public.invoices enable row level security;
create policy invoices_read on public.invoices for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'sales', 'accountant']))));

-- payments
alter table public.payments enable row level security;
create policy payments_read on public.payments for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'sales', 'accountant']))));
-- A user records money received, more than zero; refunds are the backend's.
create policy payments_insert on public.payments for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'sales', 'accountant']))
        and amount > 0 and kind in ('payment', 'deposit')
        and (invoice_id is null or private.parent_in_company('invoices', invoice_id, payments.company_id))
        and (customer_id is null or private.parent_in_company('customers', customer_id, payments.company_id))
        and (order_id is null or private.parent_in_company('orders', order_id, payments.company_id)));

-- expenses
alter table public.expenses enable row level security;
create policy expenses_read on public.expenses for select to authenticated
    using (company_id = any (array(select private.member_companies(array['owner', 'admin', 'accountant']))));
create policy expenses_insert on public.expenses for insert to authenticated
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'accountant']))
        and (order_id is null or private.parent_in_company('orders', order_id, expenses.company_id)));
create policy expenses_update on public.expenses for update to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])))
    with check (company_id in (select private.member_companies(array['owner', 'admin', 'accountant']))
        and (order_id is null or private.parent_in_company('orders', order_id, expenses.company_id)));
create policy expenses_delete on public.expenses for delete to authenticated
    using (company_id in (select private.member_companies(array['owner', 'admin', 'accountant'])));

-- notifications
alter table public.notifications enable row level security;
create policy notifications_read on public.notifications for select to authenticated
    using (user_id = (select auth.uid()));

-- social_posts
alter table public.social_posts enable row level security;
create policy social_posts_read on public.social_posts for select to authenticated
    using ((select private.is_operator()));
create policy social_posts_insert on public.social_posts for insert to authenticated
    with check ((select private.is_operator()));
create policy social_posts_update on public.social_posts for update to authenticated
    using ((select private.is_operator()))
    with check ((select private.is_operator()));
create policy social_posts_delete on public.social_posts for delete to authenticated
    using ((select private.is_operator()));

-- social_account
alter table public.social_account enable row level security;
create policy social_account_read on public.social_account for select to authenticated
    using ((select private.is_operator()));
create policy social_account_update on public.social_account for update to authenticated
    using ((select private.is_operator()))
    with check ((select private.is_operator()));

