-- A member's read finds the member's rows through an index, however a table's rows are spread
-- over the companies.
--
-- Row security compares a row's company (a notification's user) with the caller's, a set the
-- database computes once per statement (0004). When it plans the statement it does not know that
-- set: it guesses ten values, each as common as the column's average value and no more common than
-- its most common one. Where a few companies hold most of a table (a service that has just
-- started, a large company beside small ones) that guess is "nearly every row", and with the row
-- limit of a REST read the database scans the table from its start, hoping to fill the page at
-- once: a member of a small company, or a user of no company at all, then reads and throws away
-- every row of the others on each request.
--
-- A member reads the rows of a few companies, and a service holds many: told that a company (a
-- user) holds about twenty rows of a table on average, whatever the sample says, the database
-- looks the caller's rows up through the company's (the user's) index. The most common values and
-- their shares stay as sampled, so a read of one named company (a procedure's) is still planned
-- from what that company holds. The figure counts from the next statistics of each table, taken
-- here at once.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0018_member_reads');

do $$
declare
    target record;
begin
    for target in
        select c.oid::regclass as tab, a.attname as col
            from pg_class c join pg_attribute a on a.attrelid = c.oid
            where c.relnamespace = 'public'::regnamespace and c.relkind = 'r' and not a.attisdropped
              and (a.attname = 'company_id' or (c.relname = 'notifications' and a.attname = 'user_id'))
    loop
        execute format('alter table %s alter column %I set (n_distinct = -0.05)', target.tab, target.col);
    end loop;
    for target in
        select distinct c.oid::regclass as tab
            from pg_class c join pg_attribute a on a.attrelid = c.oid
            where c.relnamespace = 'public'::regnamespace and a.attoptions is not null
    loop
        execute format('analyze %s', target.tab);
    end loop;
end
$$;
