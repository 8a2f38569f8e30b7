-- A member's read of one parent's rows (a quote's positions, an order's items, a customer's
-- quotes) finds them through an index of the parent and the company together, whatever the
-- company holds.
--
-- Row security compares a row's company with the caller's, which the database learns only once
-- the statement runs; it plans as if a company held some twenty rows of a table (0018), so that a
-- small company's read never scans the table from its start. Of a read that also names a parent,
-- it then guesses that the company's rows are fewer than the parent's: in a company that holds a
-- hundred thousand positions, it read them all through the company's index to find one quote's
-- hundred, and the cost of opening a quote grew with the company, not the quote. An index on the
-- parent and then the company answers both conditions at once: it finds the parent's rows of the
-- caller's companies and no others, so it is the cheaper in every plan, of a company alone on the
-- database as of a small one beside a large one (whose parent another company's member may name).
-- It takes the place of the index on the parent alone, which served the lookups by the parent
-- (a parent's deletion, the procedures) and which its first column still serves.

-- Recorded first, so that the file applied twice fails before it changes anything.
insert into private.schema_migrations (name) values ('0025_parent_reads');

do $$
declare
    parent record;
    alone record;
begin
    -- Each column of a company's table that names a parent of the company's own (a single-column
    -- foreign key to another company's table), unless the column alone is a key (one row a parent).
    for parent in
        select c.conrelid::regclass as tab, a.attname as col, cl.relname as tab_name
            from pg_constraint c
            join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]
            join pg_class cl on cl.oid = c.conrelid
            where c.contype = 'f' and array_length(c.conkey, 1) = 1 and cl.relnamespace = 'public'::regnamespace
              and a.attname <> 'company_id'
              and exists (select 1 from pg_attribute owner where owner.attrelid = c.conrelid and owner.attname = 'company_id'
                                                              and not owner.attisdropped)
              and exists (select 1 from pg_attribute owner where owner.attrelid = c.confrelid and owner.attname = 'company_id'
                                                              and not owner.attisdropped)
              and not exists (select 1 from pg_index u where u.indrelid = c.conrelid and u.indisunique
                                                         and u.indnkeyatts = 1 and u.indkey[0] = a.attnum)
            order by 3, 2
    loop
        execute format('create index %I on %s (%I, company_id)', parent.tab_name || '_' || parent.col || '_company_idx',
                       parent.tab, parent.col);
        -- The index on the parent alone, now the new one's first column.
        for alone in
            select i.indexrelid::regclass as idx from pg_index i
                join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
                where i.indrelid = parent.tab and not i.indisunique and i.indnatts = 1 and a.attname = parent.col
                  and i.indpred is null and i.indexprs is null
        loop
            execute format('drop index %s', alone.idx);
        end loop;
    end loop;
end
$$;
