-- Every table the client reads or writes, with its columns, types, defaults, keys and foreign
-- keys. The local backend describes the same schema (server/local/backend_schema.cpp); the
-- database tests check that the two agree column by column.
-- Numbers ("Q-0001", … per company) are given by triggers (0003_upkeep.sql) and are unique per
-- company; a unit's code is unique across the backend, as the scanners find a unit by it alone.
-- What a client writes is bounded: texts by their type (varchar(N), refused with 22001 when
-- longer), numbers and JSON by a check of their column ("<table>_<column>_check", 23514). Every
-- numeric check has a lower and an upper bound, which keeps out NaN (a numeric above every
-- number, so it passes "> 0" alone) and both infinities, as well as 1e400, which a numeric holds.

create table public.companies (
    id uuid not null default gen_random_uuid(),
    name varchar(200) not null,
    legal_name varchar(200),
    business_no varchar(100),
    vat_no varchar(100),
    address varchar(500),
    city varchar(200),
    phone varchar(100),
    email varchar(320),
    vat_rate numeric default 18 check (vat_rate >= 0 and vat_rate <= 100),
    quote_terms varchar(10000),
    quote_valid_days integer,
    brand_color varchar(20),
    bank_accounts jsonb default '[]'::jsonb check (octet_length(bank_accounts::text) <= 100000),
    quote_texts jsonb default '{}'::jsonb check (octet_length(quote_texts::text) <= 500000),
    onboarding jsonb check (octet_length(onboarding::text) <= 100000),
    locale text default 'sq',
    status text not null default 'active',
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.profiles (
    id uuid not null,
    full_name varchar(200),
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
    email varchar(320) not null,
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
    kind varchar(50) not null default 'person',
    name varchar(200) not null,
    phone varchar(100),
    email varchar(320),
    address varchar(500),
    city varchar(200),
    business_no varchar(100),
    notes varchar(10000),
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.quotes (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    number text not null,
    status text not null default 'draft',
    customer_id uuid references public.customers (id),
    title varchar(200),
    intro_text varchar(10000),
    notes varchar(10000),
    services jsonb default '[]'::jsonb check (octet_length(services::text) <= 100000),
    subtotal numeric default 0 check (subtotal > -1e15 and subtotal < 1e15),
    discount_pct numeric default 0 check (discount_pct >= 0 and discount_pct <= 100),
    discount numeric default 0 check (discount > -1e15 and discount < 1e15),
    vat_rate numeric default 18 check (vat_rate >= 0 and vat_rate <= 100),
    vat numeric default 0 check (vat > -1e15 and vat < 1e15),
    total numeric default 0 check (total > -1e15 and total < 1e15),
    public_token text not null default private.new_token(),
    valid_until date,
    template text not null default 'plan',
    language text not null default 'sq',
    signature_data text,
    accepted_name varchar(200),
    accepted_at timestamptz,
    rejected_reason varchar(10000),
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
    name varchar(200),
    qty integer not null default 1 check (qty >= 1 and qty <= 100000),
    width_mm integer check (width_mm >= 0 and width_mm <= 100000),
    height_mm integer check (height_mm >= 0 and height_mm <= 100000),
    design jsonb check (octet_length(design::text) <= 500000),
    unit_price numeric default 0 check (unit_price > -1e12 and unit_price < 1e12),
    manual_price boolean default false,
    extras jsonb default '[]'::jsonb check (octet_length(extras::text) <= 100000),
    notes varchar(10000),
    position text not null,
    sort integer default 0,
    line_total numeric default 0 check (line_total > -1e15 and line_total < 1e15),
    created_at timestamptz not null default now(),
    updated_at timestamptz,
    edited_at jsonb,
    primary key (id)
);

create table public.quote_item_costs (
    item_id uuid not null references public.quote_items (id) on delete cascade,
    company_id uuid not null references public.companies (id) on delete cascade,
    unit_cost numeric check (unit_cost > -1e12 and unit_cost < 1e12),
    bom jsonb default '[]'::jsonb check (octet_length(bom::text) <= 500000),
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
    name varchar(200) not null,
    brand varchar(200),
    material text not null default 'pvc',
    geometry jsonb check (octet_length(geometry::text) <= 100000),
    uf numeric check (uf >= 0 and uf < 100),
    sort integer default 0,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.articles (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    system_id uuid references public.systems (id) on delete set null,
    code varchar(100) not null,
    name varchar(200) not null,
    kind text not null default 'other',
    unit text not null default 'pcs',
    sell_price numeric default 0 check (sell_price >= 0 and sell_price < 1e12),
    waste_pct numeric default 0 check (waste_pct >= 0 and waste_pct <= 100),
    bar_length_mm integer check (bar_length_mm >= 1 and bar_length_mm <= 100000),
    color_dependent boolean default false,
    min_stock numeric check (min_stock >= 0 and min_stock < 1e9),
    weight_per_unit numeric check (weight_per_unit >= 0 and weight_per_unit < 1e6),
    u_value numeric check (u_value >= 0 and u_value < 100),
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.glass_types (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    code varchar(100) not null,
    name varchar(200) not null,
    composition varchar(200),
    panes integer,
    thickness_mm numeric check (thickness_mm > 0 and thickness_mm < 1000),
    ug numeric check (ug >= 0 and ug < 100),
    price_m2 numeric default 0 check (price_m2 >= 0 and price_m2 < 1e12),
    min_area_m2 numeric default 0.3 check (min_area_m2 >= 0 and min_area_m2 < 1000),
    is_favorite boolean default false,
    sort integer default 0,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.colors (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    code varchar(100) not null,
    name varchar(200) not null,
    hex text,
    surcharge_pct numeric default 0 check (surcharge_pct >= -100 and surcharge_pct <= 1000),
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
    qty_formula varchar(2000) not null,
    system_id uuid references public.systems (id) on delete cascade,
    opening text,
    condition varchar(2000),
    sort integer default 0,
    is_active boolean default true,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.article_costs (
    company_id uuid not null references public.companies (id) on delete cascade,
    article_id uuid not null references public.articles (id) on delete cascade,
    cost_price numeric default 0 check (cost_price >= 0 and cost_price < 1e12),
    created_at timestamptz not null default now(),
    primary key (article_id)
);

create table public.glass_costs (
    company_id uuid not null references public.companies (id) on delete cascade,
    glass_id uuid not null references public.glass_types (id) on delete cascade,
    cost_m2 numeric default 0 check (cost_m2 >= 0 and cost_m2 < 1e12),
    created_at timestamptz not null default now(),
    primary key (glass_id)
);

create table public.warehouses (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    name varchar(200) not null,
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
    name varchar(200) not null,
    contact_person varchar(200),
    phone varchar(100),
    email varchar(320),
    address varchar(500),
    notes varchar(10000),
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.purchase_orders (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    number text not null,
    status text not null default 'draft',
    supplier_id uuid references public.suppliers (id),
    total numeric default 0 check (total >= 0 and total < 1e15),
    notes varchar(10000),
    created_at timestamptz not null default now(),
    primary key (id),
    unique (company_id, number)
);

create table public.purchase_order_lines (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    po_id uuid not null references public.purchase_orders (id) on delete cascade,
    article_id uuid references public.articles (id),
    description varchar(500),
    qty numeric check (qty > 0 and qty < 1e9),
    unit text,
    unit_cost numeric default 0 check (unit_cost >= 0 and unit_cost < 1e12),
    received_qty numeric check (received_qty >= 0 and received_qty < 1e9),
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.stock_moves (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    article_id uuid not null references public.articles (id) on delete cascade,
    kind text not null,
    qty numeric not null check (qty > -1e9 and qty < 1e9),
    note varchar(10000),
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
    length_mm integer not null check (length_mm >= 1 and length_mm <= 100000),
    location varchar(200),
    code text not null,
    used_at timestamptz,
    created_at timestamptz not null default now(),
    primary key (id),
    unique (company_id, code)
);

-- Whether a JSON value is missing or null, or a number within the bounds.
create or replace function private.json_number_fits(p_value jsonb, p_low numeric, p_high numeric) returns boolean
    language sql immutable set search_path = ''
    as $$
    select p_value is null or jsonb_typeof(p_value) = 'null'
        or (jsonb_typeof(p_value) = 'number' and (p_value #>> '{}')::numeric between p_low and p_high)
$$;

-- Whether a JSON value is missing or null, or a text of at most that many characters.
create or replace function private.json_text_fits(p_value jsonb, p_most integer) returns boolean
    language sql immutable set search_path = ''
    as $$
    select p_value is null or jsonb_typeof(p_value) = 'null'
        or (jsonb_typeof(p_value) = 'string' and char_length(p_value #>> '{}') <= p_most)
$$;

-- The lines of a site measurement: a list of at most 500 objects whose sizes are millimetres from
-- 0 (not measured yet) to 100 m, whose quantity is 1 to 10000 openings and whose texts are short.
create or replace function private.measurement_lines_fit(p_lines jsonb) returns boolean
    language sql immutable set search_path = ''
    as $$
    select jsonb_typeof(p_lines) = 'array' and jsonb_array_length(p_lines) <= 500
       and not exists (
           select 1 from jsonb_array_elements(p_lines) line
               where jsonb_typeof(line) <> 'object'
                  or not private.json_number_fits(line -> 'width', 0, 100000)
                  or not private.json_number_fits(line -> 'height', 0, 100000)
                  or not private.json_number_fits(line -> 'qty', 1, 10000)
                  or not private.json_text_fits(line -> 'room', 200)
                  or not private.json_text_fits(line -> 'kind', 50)
                  or not private.json_text_fits(line -> 'notes', 2000))
$$;

create table public.visits (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    kind text not null default 'measurement',
    status text not null default 'planned',
    customer_id uuid references public.customers (id),
    contact_name varchar(200),
    contact_phone varchar(100),
    address varchar(500),
    notes varchar(10000),
    measurements jsonb default '[]'::jsonb check (octet_length(measurements::text) <= 500000 and private.measurement_lines_fit(measurements)),
    starts_at timestamptz,
    ends_at timestamptz,
    assignees jsonb default '[]'::jsonb check (octet_length(assignees::text) <= 100000),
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
    notes varchar(10000),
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
    amount numeric not null check (amount > -1e12 and amount < 1e12),
    method varchar(100),
    kind text not null default 'payment',
    paid_at date,
    notes varchar(10000),
    created_by uuid,
    created_at timestamptz not null default now(),
    primary key (id)
);

create table public.expenses (
    id uuid not null default gen_random_uuid(),
    company_id uuid not null references public.companies (id) on delete cascade,
    category varchar(200) not null,
    amount numeric not null check (amount > -1e12 and amount < 1e12),
    spent_at date not null default private.today(),
    notes varchar(10000),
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
    platform varchar(100),
    build varchar(100),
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
    values (new.id, new.email, left(new.raw_user_meta_data ->> 'full_name', 200))
    on conflict (id) do nothing;
    return new;
end
$$;

create trigger profile_for_new_user after insert on auth.users
    for each row execute function private.profile_for_new_user();
