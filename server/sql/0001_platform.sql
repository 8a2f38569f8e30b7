-- What the hosted service provides before our own schema: its API roles, the sign-in service's
-- users and auth.uid() from the request's token claims. The hosted service has all of this
-- already (each step is skipped then); a plain PostgreSQL 15 gets stand-ins, which is how the
-- tests run these migrations.

do $$
begin
    if not exists (select 1 from pg_roles where rolname = 'anon') then
        create role anon nologin noinherit;
    end if;
    if not exists (select 1 from pg_roles where rolname = 'authenticated') then
        create role authenticated nologin noinherit;
    end if;
    if not exists (select 1 from pg_roles where rolname = 'service_role') then
        create role service_role nologin noinherit bypassrls;
    end if;
end
$$;

-- The sign-in service's schema and users (only the columns our schema reads).
do $$
begin
    if to_regnamespace('auth') is null then
        create schema auth;
        grant usage on schema auth to anon, authenticated, service_role;
    end if;
    if to_regclass('auth.users') is null then
        create table auth.users (
            id uuid primary key,
            email text,
            email_confirmed_at timestamptz,
            raw_user_meta_data jsonb default '{}'::jsonb
        );
    end if;
end
$$;

-- The REST layer sets the verified token's claims for the transaction of each request.
do $$
begin
    if to_regprocedure('auth.uid()') is null then
        create function auth.uid() returns uuid
            language sql stable
            as $f$ select nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid $f$;
        grant execute on function auth.uid() to anon, authenticated, service_role;
    end if;
end
$$;

-- Our own helpers and bookkeeping: not exposed over REST (only `public` is).
create schema if not exists private;
revoke all on schema private from public;
grant usage on schema private to anon, authenticated, service_role;

-- Today in UTC, whatever the session's time zone.
create or replace function private.today() returns date
    language sql stable
    as $$ select (now() at time zone 'utc')::date $$;

-- 32 random hexadecimal digits.
create or replace function private.new_token() returns text
    language sql volatile
    as $$ select replace(gen_random_uuid()::text, '-', '') $$;
