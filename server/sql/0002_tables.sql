-- Every table the client reads or writes, with its columns, types, defaults, keys and foreign
-- keys. The local backend describes the same schema (server/local/backend_schema.cpp); the
-- database tests check that the two agree column by column.
-- Numbers ("Q-0001", … per company) are given by triggers (0003_upkeep.sql) and are unique per
-- company; a unit's code is unique across the backend, as the scanners find a unit by it alone.

create table public.companies (
    id uuid not null default gen_random_uuid(),
    name text not null,
    legal_name text,
    business_no text,
    vat_no text,
    address text,
    city text,
    phone text,
    email text,
    vat_rate numeric default 18,
    quote_terms text,
    quote_valid_days integer,
    brand_color text,
    bank_accounts jsonb default '[]'::jsonb,
    quote_texts jsonb default '{}'::jsonb,
    onboarding jsonb,
    locale text default 'sq',
    status text not null default 'active',
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.profiles (
    id uuid not null,
    full_name text,
    email text,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.memberships (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    user_id uuid not null references public.profiles (id) on delete cascade,
    role text not null,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id),
    unique (company_id, user_id)
);

create table public.invitations (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    email text not null,
    role text not null,
    invited_by uuid references public.profiles (id) on delete set null,
    accepted_at timestamptz,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.company_assets (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    kind text not null,
    mime text,
    data text,
    updated_at timestamptz,
    created_at timestamptz not null default now(),
    primary key (id),
    unique (company_id, kind)
);

create table public.customers (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    kind text not null default 'person',
    name text not null,
    phone text,
    email text,
    address text,
    city text,
    business_no text,
    notes text,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.quotes (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    number text not null,
    status text not null default 'draft',
    customer_id uuid references public.customers (id),
    title text,
    intro_text text,
    notes text,
    services jsonb default '[]'::jsonb,
    subtotal numeric default 0,
    discount_pct numeric default 0,
    discount numeric default 0,
    vat_rate numeric default 18,
    vat numeric default 0,
    total numeric default 0,
    public_token text not null default private.new_token(),
    valid_until date,
    template text not null default 'plan',
    language text not null default 'sq',
    signature_data text,
    accepted_name text,
    accepted_at timestamptz,
    rejected_reason text,
    sent_at timestamptz,
    viewed_at timestamptz,
    created_at timestamptz not null default now(),
    updated_at timestamptz,
    edited_at jsonb,
    primary key (id),
    unique (public_token),
    unique (company_id, number)
);

create table public.quote_items (
    id uuid not null default gen_random_uuid(),
    quote_id uuid not null references public.quotes (id) on delete cascade,
    company_id uuid not null references public.companies (id) on delete cascade,
    kind text not null default 'window',
    name text,
    qty integer not null default 1,
    width_mm integer,
    height_mm integer,
    design jsonb,
    unit_price numeric default 0,
    manual_price boolean default false,
    extras jsonb default '[]'::jsonb,
    notes text,
    position text not null,
    sort integer default 0,
    line_total numeric default 0,
    created_at timestamptz not null default now(),
    updated_at timestamptz,
    edited_at jsonb,
    primary key (id)
);

create table public.quote_item_costs (
    item_id uuid not null references public.quote_items (id) on delete cascade,
    company_id uuid not null references public.companies (id) on delete cascade,
    unit_cost numeric,
    bom jsonb default '[]'::jsonb,
    created_at timestamptz not null default now(),
    updated_at timestamptz,
    edited_at jsonb,
    primary key (item_id)
);

create table public.sketch_reads (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    quote_id uuid not null references public.quotes (id) on delete cascade,
    result jsonb,
    photo text,
    status text not null default 'open',
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.orders (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    number text not null,
    status text not null default 'new',
    customer_id uuid references public.customers (id),
    quote_id uuid references public.quotes (id) on delete set null,
    due_date date,
    notes text,
    created_at timestamptz not null default now(),
    primary key (id),
    unique (company_id, number)
);

create table public.order_items (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    order_id uuid not null references public.orders (id) on delete cascade,
    quote_item_id uuid references public.quote_items (id) on delete set null,
    position text not null,
    kind text not null default 'window',
    name text,
    status text not null default 'new',
    qty integer not null default 1,
    design jsonb,
    bom jsonb default '[]'::jsonb,
    unit_price numeric default 0,
    sort integer default 0,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.units (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    order_item_id uuid not null references public.order_items (id) on delete cascade,
    code text not null,
    serial integer not null,
    status text not null default 'new',
    created_at timestamptz not null default now(),
    primary key (id),
    unique (code)
);

create table public.systems (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    name text not null,
    brand text,
    material text not null default 'pvc',
    geometry jsonb,
    uf numeric,
    sort integer default 0,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.articles (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    system_id uuid references public.systems (id) on delete set null,
    code text not null,
    name text not null,
    kind text not null default 'other',
    unit text not null default 'pcs',
    sell_price numeric default 0,
    waste_pct numeric default 0,
    bar_length_mm integer,
    color_dependent boolean default false,
    min_stock numeric,
    weight_per_unit numeric,
    u_value numeric,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.glass_types (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    code text not null,
    name text not null,
    composition text,
    panes integer,
    thickness_mm numeric,
    ug numeric,
    price_m2 numeric default 0,
    min_area_m2 numeric default 0.3,
    is_favorite boolean default false,
    sort integer default 0,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.colors (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    code text not null,
    name text not null,
    hex text,
    surcharge_pct numeric default 0,
    is_foil boolean default false,
    sort integer default 0,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.norms (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    article_id uuid not null references public.articles (id) on delete cascade,
    qty_formula text not null,
    system_id uuid references public.systems (id) on delete cascade,
    opening text,
    condition text,
    sort integer default 0,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.article_costs (
    company_id uuid not null references public.companies (id) on delete cascade,
    article_id uuid not null references public.articles (id) on delete cascade,
    cost_price numeric default 0,
    created_at timestamptz not null default now(),
    primary key (article_id)
);

create table public.glass_costs (
    company_id uuid not null references public.companies (id) on delete cascade,
    glass_id uuid not null references public.glass_types (id) on delete cascade,
    cost_m2 numeric default 0,
    created_at timestamptz not null default now(),
    primary key (glass_id)
);

create table public.warehouses (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    name text not null,
    is_default boolean default false,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.stock_levels (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    article_id uuid not null references public.articles (id) on delete cascade,
    warehouse_id uuid references public.warehouses (id) on delete cascade,
    on_hand numeric,
    updated_at timestamptz,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.suppliers (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    name text not null,
    contact_person text,
    phone text,
    email text,
    address text,
    notes text,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.purchase_orders (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    number text not null,
    status text not null default 'draft',
    supplier_id uuid references public.suppliers (id),
    total numeric default 0,
    notes text,
    created_at timestamptz not null default now(),
    primary key (id),
    unique (company_id, number)
);

create table public.purchase_order_lines (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    po_id uuid not null references public.purchase_orders (id) on delete cascade,
    article_id uuid references public.articles (id),
    description text,
    qty numeric default 0,
    unit text,
    unit_cost numeric default 0,
    received_qty numeric,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.stock_moves (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    article_id uuid not null references public.articles (id) on delete cascade,
    kind text not null,
    qty numeric not null,
    note text,
    actor uuid,
    po_id uuid references public.purchase_orders (id) on delete set null,
    order_id uuid references public.orders (id) on delete set null,
    created_at timestamptz not null default now(),
    primary key (id),
    unique (order_id, article_id)
);

create table public.offcuts (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    article_id uuid references public.articles (id) on delete set null,
    length_mm integer not null,
    location text,
    code text not null,
    used_at timestamptz,
    created_at timestamptz not null default now(),
    primary key (id),
    unique (company_id, code)
);

create table public.visits (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    kind text not null default 'measurement',
    status text not null default 'planned',
    customer_id uuid references public.customers (id),
    contact_name text,
    contact_phone text,
    address text,
    notes text,
    measurements jsonb default '[]'::jsonb,
    starts_at timestamptz,
    ends_at timestamptz,
    assignees jsonb default '[]'::jsonb,
    created_by uuid,
    created_at timestamptz not null default now(),
    sent_at timestamptz,
    completed_at timestamptz,
    quote_id uuid references public.quotes (id) on delete set null,
    primary key (id)
);

create table public.invoices (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    number text not null,
    customer_id uuid references public.customers (id),
    order_id uuid references public.orders (id) on delete set null,
    quote_id uuid references public.quotes (id) on delete set null,
    status text not null default 'issued',
    issue_date date not null default private.today(),
    due_date date,
    lines jsonb default '[]'::jsonb,
    subtotal numeric default 0,
    vat_rate numeric default 0,
    vat numeric default 0,
    total numeric default 0,
    paid numeric default 0,
    notes text,
    created_at timestamptz not null default now(),
    primary key (id),
    unique (company_id, number)
);

create table public.payments (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    invoice_id uuid not null references public.invoices (id) on delete cascade,
    customer_id uuid references public.customers (id),
    order_id uuid references public.orders (id) on delete set null,
    amount numeric not null,
    method text,
    kind text not null default 'payment',
    paid_at date,
    notes text,
    created_by uuid,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.expenses (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    category text not null,
    amount numeric not null,
    spent_at date not null default private.today(),
    notes text,
    recurring text,
    order_id uuid references public.orders (id) on delete set null,
    created_by uuid,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.notifications (
    id uuid not null default gen_random_uuid(),
    user_id uuid not null references public.profiles (id) on delete cascade,
    company_id uuid references public.companies (id) on delete cascade,
    kind text not null,
    title text not null,
    body text not null,
    data jsonb default '{}'::jsonb,
    read_at timestamptz,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.social_posts (
    id uuid not null default gen_random_uuid(),
    due_at timestamptz not null,
    status text not null default 'planned',
    manual boolean default false,
    title text,
    theme text,
    kind text not null default 'photo',
    media jsonb,
    thumb text,
    cover text,
    pillar text,
    caption_ig text,
    caption_fb text,
    caption_li text,
    li_done_at timestamptz,
    stickers jsonb,
    note text,
    to_fb boolean default true,
    to_ig boolean default true,
    fb_state text,
    ig_state text,
    fb_url text,
    ig_url text,
    fb_error text,
    ig_error text,
    published_at timestamptz,
    edited_at timestamptz,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.social_account (
    id boolean not null default true,
    auto_publish boolean default false,
    checked_at timestamptz,
    error text,
    page_name text,
    ig_username text,
    token_expires_at timestamptz,
    primary key (id)
);

-- The service's single connection row, which operators update (nobody inserts it).
insert into public.social_account (id) values (true);

create table private.platform_admins (
    user_id uuid not null references public.profiles (id) on delete cascade,
    created_at timestamptz not null default now(),
    primary key (user_id)
);

create table private.app_opens (
    id uuid not null default gen_random_uuid(),
    user_id uuid not null references public.profiles (id) on delete cascade,
    company_id uuid references public.companies (id) on delete cascade,
    platform text,
    build text,
    user_agent text,
    created_at timestamptz not null default now(),
    primary key (id)
);

-- The last number given per company and column ("quotes.number", …): a number is never given
-- twice, not even when the row that had it is deleted.
create table private.number_counters (
    company_id uuid not null references public.companies (id) on delete cascade,
    name text not null,
    last numeric not null,
    primary key (company_id, name)
);

-- The prefix of a company's unit codes ("C1", "C2", …), given when it first sends a quote to
-- production: order numbers restart per company, unit codes must not.
create table private.unit_prefixes (
    company_id uuid not null references public.companies (id) on delete cascade,
    prefix text not null,
    primary key (company_id),
    unique (prefix)
);

-- The ids of deleted positions, kept after their rows (and after their quote or company): a save
-- of one, however late it arrives, is refused rather than making the position again.
create table private.deleted_quote_items (
    id uuid not null,
    company_id uuid not null,
    quote_id uuid not null,
    deleted_at timestamptz not null default now(),
    primary key (id)
);

create table private.quote_emails (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    quote_id uuid not null references public.quotes (id) on delete cascade,
    recipient text not null,
    created_at timestamptz not null default now(),
    primary key (id)
);

-- A profile belongs to a user of the sign-in service and is made with it.
alter table public.profiles add foreign key (id) references auth.users (id) on delete cascade;

create or replace function private.profile_for_new_user() returns trigger
    language plpgsql security definer set search_path = ''
    as $$
begin
    insert into public.profiles (id, email, full_name)
    values (new.id, new.email, new.raw_user_meta_data ->> 'full_name')
    on conflict (id) do nothing;
    return new;
end
$$;

create trigger profile_for_new_user after insert on auth.users
    for each row execute function private.profile_for_new_user();
