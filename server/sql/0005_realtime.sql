-- Realtime delivers the inserted rows of these tables to the users whose row security lets them
-- read each row.
do $$
begin
    if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
        create publication supabase_realtime;
    end if;
end
$$;

alter publication supabase_realtime add table public.notifications;
