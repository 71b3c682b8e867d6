<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>LookupsAhead</name>
    <message>
        <source>Each row reads the whole of %1 (%2 records) to find its %3, which no index serves. A database administrator can add one: %4</source>
        <translation>Cada linha lê toda a tabela %1 (%2 registros) para achar seu %3, que nenhum índice atende. Um administrador do banco pode criar um: %4</translation>
    </message>
    <message>
        <source>Each row reads the whole of %1 (%2 records) to find its %3, which no index serves: without the run log the program has no key tables to find them all at once. A database administrator can add an index: %4</source>
        <translation>Cada linha lê toda a tabela %1 (%2 registros) para achar seu %3, que nenhum índice atende: sem o registro de execuções o programa não tem as tabelas de chaves para achá-los todos de uma vez. Um administrador do banco pode criar um índice: %4</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>%1 takes a number, 0 or more</source>
        <translation>%1 aceita um número, 0 ou mais</translation>
    </message>
    <message>
        <source>The failed rows %1 need a name ending in .xlsx</source>
        <translation>As linhas com erro %1 precisam de um nome terminado em .xlsx</translation>
    </message>
    <message>
        <source>--failed-rows is for routines that read a workbook</source>
        <translation>--failed-rows é para rotinas que leem uma planilha</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 precisa de um valor</translation>
    </message>
    <message>
        <source>Unknown option %1</source>
        <translation>Opção desconhecida: %1</translation>
    </message>
    <message>
        <source>run takes at most a routine and a workbook</source>
        <translation>run aceita no máximo uma rotina e uma planilha</translation>
    </message>
    <message>
        <source>Unknown routine %1. Known routines: %2</source>
        <translation>Rotina desconhecida: %1. Rotinas conhecidas: %2</translation>
    </message>
    <message>
        <source>Made %1. Its indexes were made on empty tables, where the engine computes no statistics: once the tables are filled, recompute them (SET STATISTICS INDEX name; for each index, or conversor run --recompute-statistics).</source>
        <translation>Criado %1. Seus índices foram criados em tabelas vazias, onde o banco não calcula estatísticas: depois de preencher as tabelas, recalcule-as (SET STATISTICS INDEX nome; para cada índice, ou conversor run --recompute-statistics).</translation>
    </message>
    <message>
        <source>init-db takes one database file</source>
        <translation>init-db aceita um arquivo de banco</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a range such as A1:K20 or B2</source>
        <translation>&apos;%1&apos; não é um intervalo como A1:K20 ou B2</translation>
    </message>
    <message>
        <source>cells takes a workbook and an optional range</source>
        <translation>cells aceita uma planilha e, opcionalmente, um intervalo</translation>
    </message>
    <message>
        <source>Unknown command %1</source>
        <translation>Comando desconhecido: %1</translation>
    </message>
    <message>
        <source>Try &apos;conversor --help&apos;.</source>
        <translation>Veja &apos;conversor --help&apos;.</translation>
    </message>
    <message>
        <source>row %1 of %2</source>
        <translation>linha %1 de %2</translation>
    </message>
    <message>
        <source>row %1</source>
        <translation>linha %1</translation>
    </message>
    <message>
        <source>%1 rows/s</source>
        <translation>%1 linhas/s</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>Faltam %1</translation>
    </message>
    <message>
        <source>The report %1 needs a name ending in .csv, .xlsx or .jsonl</source>
        <translation>O relatório %1 precisa de um nome terminado em .csv, .xlsx ou .jsonl</translation>
    </message>
    <message>
        <source>Usage:
  conversor run [ROUTINE [WORKBOOK]] [--database DSN] [--user NAME] [--role NAME]
                [--charset NAME] [--config FILE] [--dry-run] [--report FILE]
                [--resume] [--from-row N] [--last-row N] [--no-run-log] [--no-journal]
                [--max-errors N] [--failed-rows FILE.xlsx] [--recompute-statistics]
  conversor runs [--routine NAME] [--limit N] [--forget-before YYYY-MM-DD] [--database DSN]
                 [--user NAME] [--config FILE]
  conversor undo RUN [--dry-run] [--database DSN] [--user NAME] [--config FILE]
  conversor list
  conversor init-db FILE
  conversor cells WORKBOOK [RANGE]
  conversor --help | --version

run      runs a conversion routine on a workbook against the target database;
         with no routine, the build&apos;s routine and workbook of the settings.
         The database is a file path (embedded engine) or host[/port]:path.
         The password comes from the settings or CONVERSOR_PASSWORD, never
         from the command line.
         --dry-run     does everything a real run does (the same statements,
                       texts and exit status) in one transaction that is
                       rolled back at its end, whatever happens: the
                       database is left as it was. Generator values that
                       the run drew are not given back (the engine never
                       returns them): later codes skip them.
                       A row that fails is undone, listed on stdout with
                       the text a real run would stop with, reported
                       failed, and the dry run goes on with the next row:
                       one pass shows every failing row. Later rows see
                       the database without the failed rows&apos; writes, as
                       if those rows were left out, so where a row depends
                       on an earlier row of the same property a real run
                       can differ. The exit status is 1 when a row failed.
                       A real run stops at the first failing row.
         --max-errors N  a dry run stops after N failed rows (default
                       1000; 0: no limit).
         --failed-rows FILE.xlsx  the workbook rows that failed or were
                       refused, every cell as read in its own column,
                       under the workbook&apos;s heading rows, with their reason
                       in one more column, &quot;Motivo&quot;. Fixed, it can be run
                       as the workbook (see the README for the routines
                       whose rows do not depend on their place). Written
                       however the run ends.
         --report FILE one line per row (per item for the routines without
                       a workbook): the row, its key, the outcome (updated,
                       created, counted, not found, skipped, refused,
                       failed, unchanged) and a detail. The format follows
                       the name: .csv (UTF-8, &apos;;&apos; between fields), .xlsx or
                       .jsonl. Written however the run ends; it may not
                       name the workbook, the database or the settings.
         After every run one line on stderr sums the rows up by outcome;
         on a terminal, stderr also shows the progress with the time left.
         stdout holds only the routine&apos;s own messages and list lines.
         Every run is recorded in the database&apos;s run log (made on the first
         run); one run of a routine at a time. --resume goes on after the last
         row committed by the last run of the routine on the same workbook
         that did not finish; --from-row N starts at row N; --no-run-log (or
         RunLog=0 in the settings) keeps the database free of the log.
         Before the first row, the run says which indexes it reads by have
         statistics that no longer fit their tables (the engine may then read
         a whole table for every row), with the statements that recompute
         them; --recompute-statistics (or RecomputeStatistics=1 in the
         settings) recomputes them first, where the user may.
         Beside the log, a journal keeps what each run replaced, so that
         the run can be undone (conversor undo); --no-journal (or Journal=0
         in the settings) runs without one, and the run cannot be undone.
         Each routine reads its workbook up to a row of its own; the rows
         past it are counted and said, and --last-row N reads up to row N.
runs     lists the recent runs of the run log, newest first, and whether each
         can be undone. --forget-before DATE drops the journals of the runs
         started before DATE: they can no longer be undone.
undo     takes run RUN back, in one transaction: deletes what it inserted,
         restores what it updated, inserts again what it deleted (both parts
         of a resumed run). A record changed since the run wrote it is a
         conflict: each is listed and nothing is changed. Generator values
         are not given back. --dry-run lists what the undo would do.
list     lists the routines.
init-db  creates a database holding every table and generator the routines use.
         Its indexes are made on empty tables, where the engine computes no
         statistics: once the tables are filled, recompute them (SET STATISTICS
         INDEX name; for each index, or conversor run --recompute-statistics).
cells    prints the text of every non-empty cell of the first sheet (or RANGE,
         such as A1:K20): address, a tab, the text.

Settings: --config FILE, else $CONVERSOR_CONFIG, else ./conversor.ini, else
~/.config/conversor/conversor.ini, else conversor.ini beside the program.
CONVERSOR_DATABASE overrides the database. conversor.example.ini holds the
shipped settings (/usr/share/doc/conversor/ once installed).
</source>
        <translation>Uso:
  conversor run [ROTINA [PLANILHA]] [--database DSN] [--user NOME] [--role NOME]
                [--charset NOME] [--config ARQUIVO] [--dry-run] [--report ARQUIVO]
                [--resume] [--from-row N] [--last-row N] [--no-run-log] [--no-journal]
                [--max-errors N] [--failed-rows ARQUIVO.xlsx] [--recompute-statistics]
  conversor runs [--routine NOME] [--limit N] [--forget-before AAAA-MM-DD] [--database DSN]
                 [--user NOME] [--config ARQUIVO]
  conversor undo EXECUCAO [--dry-run] [--database DSN] [--user NOME] [--config ARQUIVO]
  conversor list
  conversor init-db ARQUIVO
  conversor cells PLANILHA [INTERVALO]
  conversor --help | --version

run      executa uma rotina de conversão sobre uma planilha no banco de destino;
         sem rotina, a rotina e a planilha do build, das configurações.
         O banco é o caminho de um arquivo (motor embutido) ou host[/porta]:caminho.
         A senha vem das configurações ou de CONVERSOR_PASSWORD, nunca
         da linha de comando.
         --dry-run     faz tudo o que uma execução real faz (os mesmos comandos,
                       textos e código de saída) em uma transação desfeita
                       ao final, aconteça o que acontecer: o banco fica
                       como estava. Os valores de geradores que a execução
                       tirou não são devolvidos (o motor nunca os devolve):
                       os códigos seguintes os pulam.
                       Uma linha que falha é desfeita, listada em stdout com
                       o texto com que uma execução real pararia, registrada
                       como failed, e a simulação segue com a linha
                       seguinte: uma passada mostra todas as linhas com
                       erro. As linhas seguintes veem o banco sem as
                       gravações das linhas com erro, como se elas tivessem
                       sido retiradas; onde uma linha depende de uma linha
                       anterior do mesmo imóvel, a execução real pode
                       diferir. O código de saída é 1 quando uma linha falhou.
                       Uma execução real para na primeira linha com erro.
         --max-errors N  a simulação para depois de N linhas com erro
                       (padrão 1000; 0: sem limite).
         --failed-rows ARQUIVO.xlsx  as linhas da planilha que falharam ou
                       foram recusadas, cada célula como lida na sua coluna,
                       abaixo das linhas de título da planilha, com o motivo
                       em mais uma coluna, &quot;Motivo&quot;. Corrigido, pode ser
                       executado como a planilha (veja no README as rotinas
                       cujas linhas não dependem da sua posição). Gravado
                       qualquer que seja o fim da execução.
         --report ARQUIVO uma linha por linha da planilha (por item nas rotinas
                       sem planilha): a linha, sua chave, o resultado (updated,
                       created, counted, not found, skipped, refused,
                       failed, unchanged) e um detalhe. O formato segue
                       o nome: .csv (UTF-8, &apos;;&apos; entre campos), .xlsx ou
                       .jsonl. Gravado qualquer que seja o fim da execução;
                       não pode ser a planilha, o banco nem as configurações.
         Depois de cada execução, uma linha em stderr soma as linhas por
         resultado; em um terminal, stderr mostra também o progresso e o
         tempo restante. stdout traz só as mensagens e linhas da própria rotina.
         Cada execução fica registrada no registro de execuções do banco (criado
         na primeira execução); uma execução de cada rotina por vez. --resume
         continua depois da última linha gravada pela última execução não
         concluída da rotina sobre a mesma planilha; --from-row N começa na
         linha N; --no-run-log (ou RunLog=0 nas configurações) deixa o banco
         sem o registro.
         Antes da primeira linha, a execução diz quais índices que ela usa têm
         estatísticas que não correspondem mais às suas tabelas (o banco pode
         então ler uma tabela inteira para cada linha), com os comandos que as
         recalculam; --recompute-statistics (ou RecomputeStatistics=1 nas
         configurações) as recalcula antes, onde o usuário pode.
         Ao lado do registro, um diário guarda o que cada execução substituiu,
         para que ela possa ser desfeita (conversor undo); --no-journal (ou
         Journal=0 nas configurações) executa sem ele, e a execução não pode
         ser desfeita.
         Cada rotina lê a planilha até uma linha própria; as linhas depois
         dela são contadas e informadas, e --last-row N lê até a linha N.
runs     lista as execuções recentes do registro, da mais nova à mais antiga, e
         se cada uma pode ser desfeita. --forget-before DATA apaga os diários
         das execuções iniciadas antes de DATA: elas não podem mais ser desfeitas.
undo     desfaz a execução EXECUCAO, em uma transação: apaga o que ela incluiu,
         restaura o que ela alterou, inclui de novo o que ela apagou (as duas
         partes de uma execução continuada). Um registro alterado depois que a
         execução o gravou é um conflito: cada um é listado e nada é alterado.
         Os valores de geradores não são devolvidos. --dry-run lista o que o
         desfazer faria.
list     lista as rotinas.
init-db  cria um banco com todas as tabelas e geradores que as rotinas usam.
         Seus índices são criados em tabelas vazias, onde o banco não calcula
         estatísticas: depois de preencher as tabelas, recalcule-as (SET
         STATISTICS INDEX nome; para cada índice, ou conversor run
         --recompute-statistics).
cells    mostra o texto de cada célula não vazia da primeira planilha (ou do
         INTERVALO, como A1:K20): endereço, uma tabulação, o texto.

Configurações: --config ARQUIVO, senão $CONVERSOR_CONFIG, senão ./conversor.ini,
senão ~/.config/conversor/conversor.ini, senão conversor.ini ao lado do programa.
CONVERSOR_DATABASE substitui o banco. conversor.example.ini traz as configurações
de fábrica (em /usr/share/doc/conversor/ depois de instalado).
</translation>
    </message>
    <message>
        <source>--resume needs the run log, which %1 turns off</source>
        <translation>--resume precisa do registro de execuções, que %1 desliga</translation>
    </message>
    <message>
        <source>--from-row %1 is outside the rows of this routine (%2 to %3)</source>
        <translation>--from-row %1 está fora das linhas desta rotina (%2 a %3)</translation>
    </message>
    <message>
        <source>--from-row is for routines that read a workbook</source>
        <translation>--from-row é para rotinas que leem uma planilha</translation>
    </message>
    <message>
        <source>%1 takes a positive number</source>
        <translation>%1 precisa de um número positivo</translation>
    </message>
    <message>
        <source>Rows before %1 are committed. Once row %1 is fixed, go on from it with: conversor run %2 &quot;%3&quot; --from-row %1 (and the same database options)</source>
        <translation>As linhas antes da %1 estão gravadas. Corrigida a linha %1, continue a partir dela com: conversor run %2 &quot;%3&quot; --from-row %1 (e as mesmas opções de banco)</translation>
    </message>
    <message>
        <source>Go on with: conversor run %1 &quot;%2&quot; --resume (and the same database options)</source>
        <translation>Continue com: conversor run %1 &quot;%2&quot; --resume (e as mesmas opções de banco)</translation>
    </message>
    <message>
        <source>Go on with: conversor run %1 --resume (and the same database options)</source>
        <translation>Continue com: conversor run %1 --resume (e as mesmas opções de banco)</translation>
    </message>
    <message>
        <source>This database has no run log yet.</source>
        <translation>Este banco ainda não tem registro de execuções.</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>ROUTINE</source>
        <translation>ROTINA</translation>
    </message>
    <message>
        <source>STARTED</source>
        <translation>INÍCIO</translation>
    </message>
    <message>
        <source>ENDED</source>
        <translation>FIM</translation>
    </message>
    <message>
        <source>STATE</source>
        <translation>SITUAÇÃO</translation>
    </message>
    <message>
        <source>ROWS</source>
        <translation>LINHAS</translation>
    </message>
    <message>
        <source>USER@HOST</source>
        <translation>USUÁRIO@MÁQUINA</translation>
    </message>
    <message>
        <source>WORKBOOK</source>
        <translation>PLANILHA</translation>
    </message>
    <message>
        <source>       error: %1</source>
        <translation>       erro: %1</translation>
    </message>
    <message>
        <source>       counts: %1</source>
        <translation>       contagens: %1</translation>
    </message>
    <message>
        <source>The connection to the server was lost at row %1: the rows before it are not all committed.</source>
        <translation>A conexão com o servidor foi perdida na linha %1: as linhas anteriores não estão todas gravadas.</translation>
    </message>
    <message>
        <source>The run ended at row %1 by an error that is not the row&apos;s own: the rows before it are not all committed.</source>
        <translation>A execução terminou na linha %1 por um erro que não é da própria linha: as linhas anteriores não estão todas gravadas.</translation>
    </message>
    <message>
        <source>Which rows are committed cannot be known: the run log is off. Check the database before running again.</source>
        <translation>Não é possível saber quais linhas foram gravadas: o registro de execuções está desligado. Confira o banco antes de executar de novo.</translation>
    </message>
    <message>
        <source>the run log holds no run of %1 on %2</source>
        <translation>o registro de execuções não tem execução de %1 sobre %2</translation>
    </message>
    <message>
        <source>The run log holds row %1 as the last committed (run %2).</source>
        <translation>O registro de execuções tem a linha %1 como a última gravada (execução %2).</translation>
    </message>
    <message>
        <source>The run log holds no row of run %1 as committed.</source>
        <translation>O registro de execuções não tem nenhuma linha da execução %1 como gravada.</translation>
    </message>
    <message>
        <source>Which rows are committed cannot be known now: the run log cannot be read (%1).</source>
        <translation>Não é possível saber agora quais linhas foram gravadas: o registro de execuções não pode ser lido (%1).</translation>
    </message>
    <message>
        <source>--last-row is for routines that read a workbook</source>
        <translation>--last-row é para rotinas que leem uma planilha</translation>
    </message>
    <message>
        <source>--last-row %1 is outside the rows a workbook can hold (%2 to %3)</source>
        <translation>--last-row %1 está fora das linhas que uma planilha comporta (%2 a %3)</translation>
    </message>
    <message>
        <source>the workbook</source>
        <translation>a planilha</translation>
    </message>
    <message>
        <source>the report</source>
        <translation>o relatório</translation>
    </message>
    <message>
        <source>the database</source>
        <translation>o banco</translation>
    </message>
    <message>
        <source>the settings file</source>
        <translation>o arquivo de configurações</translation>
    </message>
    <message>
        <source>The report %1 would replace %2 of this run (%3): name another file</source>
        <translation>O relatório %1 substituiria %2 desta execução (%3): dê outro nome</translation>
    </message>
    <message>
        <source>The failed rows %1 would replace %2 of this run (%3): name another file</source>
        <translation>As linhas com erro %1 substituiriam %2 desta execução (%3): dê outro nome</translation>
    </message>
    <message>
        <source>%1 non-empty row lies past row %2, the last this routine reads: it will not be read (--last-row N reads up to row N)</source>
        <translation>%1 linha não vazia depois da linha %2, a última que esta rotina lê: ela não será lida (--last-row N lê até a linha N)</translation>
    </message>
    <message>
        <source>%1 non-empty rows lie past row %2, the last this routine reads: they will not be read (--last-row N reads up to row N)</source>
        <translation>%1 linhas não vazias depois da linha %2, a última que esta rotina lê: elas não serão lidas (--last-row N lê até a linha N)</translation>
    </message>
    <message>
        <source>UNDO</source>
        <translation>DESFAZER</translation>
    </message>
    <message>
        <source>yes, %1</source>
        <translation>sim, %1</translation>
    </message>
    <message>
        <source>undone: %1</source>
        <translation>desfeita: %1</translation>
    </message>
    <message>
        <source>no, dropped</source>
        <translation>não, apagado</translation>
    </message>
    <message>
        <source>no</source>
        <translation>não</translation>
    </message>
    <message>
        <source>--forget-before takes a date as YYYY-MM-DD</source>
        <translation>--forget-before recebe uma data como AAAA-MM-DD</translation>
    </message>
    <message>
        <source>This database keeps no journal of its runs.</source>
        <translation>Este banco não guarda diário das suas execuções.</translation>
    </message>
    <message>
        <source>Dropped %1 journal record(s) of the runs started before %2: they can no longer be undone.</source>
        <translation>Apagados %1 registro(s) do diário das execuções iniciadas antes de %2: elas não podem mais ser desfeitas.</translation>
    </message>
    <message>
        <source>undo takes the number of one run (conversor runs lists them)</source>
        <translation>undo recebe o número de uma execução (conversor runs as lista)</translation>
    </message>
    <message>
        <source>undoing: %1 of %2 records</source>
        <translation>desfazendo: %1 de %2 registros</translation>
    </message>
    <message>
        <source>conflict: %1 [%2]: the run left %3, now %4</source>
        <translation>conflito: %1 [%2]: a execução deixou %3, agora %4</translation>
    </message>
    <message>
        <source>conflict: %1 [%2] %3: the run left %4, now %5</source>
        <translation>conflito: %1 [%2] %3: a execução deixou %4, agora %5</translation>
    </message>
    <message>
        <source>Run %1 was not undone: %2 record(s) changed since it wrote them; nothing was changed</source>
        <translation>A execução %1 não foi desfeita: %2 registro(s) alterado(s) depois que ela os gravou; nada foi alterado</translation>
    </message>
    <message>
        <source>Undoing run %1 would change %2 record(s); nothing was changed (--dry-run)</source>
        <translation>Desfazer a execução %1 alteraria %2 registro(s); nada foi alterado (--dry-run)</translation>
    </message>
    <message>
        <source>Run %1 undone: %2 record(s) taken back, recorded as run %3</source>
        <translation>Execução %1 desfeita: %2 registro(s) desfeito(s), registrado como execução %3</translation>
    </message>
</context>
<context>
    <name>Currency</name>
    <message>
        <source>The value %1 with %2 decimals is out of the range of a currency value</source>
        <translation>O valor %1 com %2 casas decimais está fora do intervalo de um valor monetário</translation>
    </message>
    <message>
        <source>%1 %2 %3 is out of the range of a currency value</source>
        <translation>%1 %2 %3 está fora do intervalo de um valor monetário</translation>
    </message>
    <message>
        <source>The value %1 does not fit in a number with %2 decimals</source>
        <translation>O valor %1 não cabe em um número com %2 casas decimais</translation>
    </message>
</context>
<context>
    <name>Database</name>
    <message>
        <source>No database file was given</source>
        <translation>Nenhum arquivo de banco foi informado</translation>
    </message>
    <message>
        <source>A new database is made as a local file, not on a server: %1</source>
        <translation>Um banco novo é criado como arquivo local, não num servidor: %1</translation>
    </message>
    <message>
        <source>The file %1 already exists; a new database is never written over it</source>
        <translation>O arquivo %1 já existe; um banco novo nunca é gravado por cima dele</translation>
    </message>
    <message>
        <source>Texts in the character set %1 cannot be read</source>
        <translation>Textos no conjunto de caracteres %1 não podem ser lidos</translation>
    </message>
    <message>
        <source>No database was given</source>
        <translation>Nenhum banco foi informado</translation>
    </message>
    <message>
        <source>Cannot open the database %1: %2</source>
        <translation>Não é possível abrir o banco %1: %2</translation>
    </message>
    <message>
        <source> Another program (the window or another run of conversor) may hold it open.</source>
        <translation> Outro programa (a janela ou outra execução do conversor) pode estar com ele aberto.</translation>
    </message>
    <message>
        <source>A unit&apos;s write cannot be taken back: it set no savepoint</source>
        <translation>A gravação de uma unidade não pode ser desfeita: ela não marcou ponto de salvamento</translation>
    </message>
</context>
<context>
    <name>FailedRows</name>
    <message>
        <source>Cannot write the failed rows to %1: %2</source>
        <translation>Não foi possível gravar as linhas com erro em %1: %2</translation>
    </message>
    <message>
        <source>the name must end in .xlsx</source>
        <translation>o nome precisa terminar em .xlsx</translation>
    </message>
    <message>
        <source>the workbook %1 changed after the run read it; run the routine on it again to find its failed rows</source>
        <translation>a planilha %1 mudou depois que a execução a leu; execute a rotina nela de novo para achar as linhas com erro</translation>
    </message>
</context>
<context>
    <name>IndexStatistics</name>
    <message>
        <source>%1 rows or more</source>
        <translation>%1 linhas ou mais</translation>
    </message>
    <message>
        <source>%1 rows</source>
        <translation>%1 linhas</translation>
    </message>
    <message>
        <source>The engine&apos;s statistics of these indexes were computed on far fewer rows than their tables hold now (an index made on an empty table keeps selectivity 0 until recomputed): the engine may read a whole table for every row of this run.</source>
        <translation>As estatísticas destes índices foram calculadas sobre muito menos linhas do que suas tabelas têm agora (um índice criado em uma tabela vazia fica com seletividade 0 até ser recalculado): o banco pode ler uma tabela inteira para cada linha desta execução.</translation>
    </message>
    <message>
        <source>  %1 on %2 (%3): selectivity 0; the table holds %4</source>
        <translation>  %1 em %2 (%3): seletividade 0; a tabela tem %4</translation>
    </message>
    <message>
        <source>  %1 on %2 (%3): computed on %4 keys; the table holds %5</source>
        <translation>  %1 em %2 (%3): calculadas sobre %4 chaves; a tabela tem %5</translation>
    </message>
    <message>
        <source>A database administrator (the owner of the tables, or an administrator) recomputes them with:</source>
        <translation>Um administrador do banco (o dono das tabelas, ou um administrador) as recalcula com:</translation>
    </message>
    <message>
        <source>Or let the run recompute them: --recompute-statistics, or RecomputeStatistics=1 in [Conexao] of the settings.</source>
        <translation>Ou deixe a execução recalculá-las: --recompute-statistics, ou RecomputeStatistics=1 em [Conexao] das configurações.</translation>
    </message>
    <message>
        <source>The statistics of %1 could not be recomputed: only the owner of its table or an administrator may, and the engine refused (%2). The run goes on.</source>
        <translation>As estatísticas de %1 não puderam ser recalculadas: só o dono da tabela ou um administrador pode, e o banco recusou (%2). A execução continua.</translation>
    </message>
    <message>
        <source>Recomputed the statistics of the indexes %1.</source>
        <translation>Recalculadas as estatísticas dos índices %1.</translation>
    </message>
</context>
<context>
    <name>OutcomeReport</name>
    <message>
        <source>row</source>
        <translation>linha</translation>
    </message>
    <message>
        <source>key</source>
        <translation>chave</translation>
    </message>
    <message>
        <source>outcome</source>
        <translation>resultado</translation>
    </message>
    <message>
        <source>detail</source>
        <translation>detalhe</translation>
    </message>
    <message>
        <source>Cannot write the report %1: %2</source>
        <translation>Não é possível gravar o relatório %1: %2</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Relatório</translation>
    </message>
    <message>
        <source>Cannot write the report %1: the name must end in .csv, .xlsx or .jsonl</source>
        <translation>Não é possível gravar o relatório %1: o nome deve terminar em .csv, .xlsx ou .jsonl</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>é uma pasta</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>não é um arquivo comum</translation>
    </message>
    <message>
        <source>its folder does not exist</source>
        <translation>sua pasta não existe</translation>
    </message>
</context>
<context>
    <name>RunFrame</name>
    <message>
        <source>The dry run stopped after %1 failed rows, the most it lists</source>
        <translation>A simulação parou depois de %1 linhas com erro, o máximo que ela lista</translation>
    </message>
    <message>
        <source>A dry run needs a connection with no open transaction</source>
        <translation>Uma simulação precisa de uma conexão sem transação aberta</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Memória insuficiente</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; not found</source>
        <translation>Campo &apos;%1&apos; não encontrado</translation>
    </message>
    <message>
        <source>This routine reads no workbook</source>
        <translation>Esta rotina não lê planilha</translation>
    </message>
    <message>
        <source>This routine walks no query</source>
        <translation>Esta rotina não percorre consulta</translation>
    </message>
    <message>
        <source>item %1</source>
        <translation>item %1</translation>
    </message>
    <message>
        <source>row %1</source>
        <translation>linha %1</translation>
    </message>
    <message>
        <source>%1, cell %2</source>
        <translation>%1, célula %2</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>a row of a workbook</comment>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>%1 reads no workbook: it cannot start at a row</source>
        <translation>%1 não lê planilha: não pode começar em uma linha</translation>
    </message>
    <message>
        <source>Row %1 is outside the rows of %2 (%3 to %4)</source>
        <translation>A linha %1 está fora das linhas de %2 (%3 a %4)</translation>
    </message>
    <message>
        <source>Not started: the rows past row %1 would not be read</source>
        <translation>Não iniciada: as linhas depois da linha %1 não seriam lidas</translation>
    </message>
</context>
<context>
    <name>RunLog</name>
    <message>
        <source>run %1 by %2 on %3, started %4</source>
        <translation>execução %1 de %2 em %3, iniciada em %4</translation>
    </message>
    <message>
        <source>%1 is already running on this database (%2); one run of a routine at a time: this one did not start</source>
        <translation>%1 já está em execução neste banco (%2); uma execução de cada rotina por vez: esta não começou</translation>
    </message>
    <message>
        <source>a run that is starting</source>
        <translation>uma execução que está começando</translation>
    </message>
    <message>
        <source>Nothing to resume: this database has no run log yet</source>
        <translation>Nada a continuar: este banco ainda não tem registro de execuções</translation>
    </message>
    <message>
        <source>Nothing to resume: the run log holds no run of %1</source>
        <translation>Nada a continuar: o registro de execuções não tem execução de %1</translation>
    </message>
    <message>
        <source>Nothing to resume: the run log holds no run of %1 on %2</source>
        <translation>Nada a continuar: o registro de execuções não tem execução de %1 sobre %2</translation>
    </message>
    <message>
        <source>Nothing to resume: the last run of %1 (%2) finished</source>
        <translation>Nada a continuar: a última execução de %1 (%2) terminou</translation>
    </message>
    <message>
        <source>Nothing to resume: %1 committed the last row of %2 (%3)</source>
        <translation>Nada a continuar: a %1 gravou a última linha de %2 (%3)</translation>
    </message>
    <message>
        <source>%1 has changed since %2 of %3 (last row committed: %4): --resume does not go on over a changed workbook. Check its rows, then choose the row to start at with --from-row N</source>
        <translation>%1 mudou desde a %2 de %3 (última linha gravada: %4): --resume não continua sobre uma planilha alterada. Confira as linhas e escolha a linha de início com --from-row N</translation>
    </message>
    <message>
        <source>Made the run log (tables CONVERSOR_EXECUCOES and CONVERSOR_TRAVAS, generator GEN_CONVERSOR_EXECUCOES) in this database: it records every run, lets a stopped run go on (--resume) and keeps one run of a routine at a time. For a database that must not get them: --no-run-log, or RunLog=0 in [Conexao] of the settings.</source>
        <translation>Criado o registro de execuções (tabelas CONVERSOR_EXECUCOES e CONVERSOR_TRAVAS, gerador GEN_CONVERSOR_EXECUCOES) neste banco: ele registra cada execução, deixa continuar uma execução interrompida (--resume) e mantém uma execução de cada rotina por vez. Para um banco que não deve recebê-los: --no-run-log, ou RunLog=0 em [Conexao] das configurações.</translation>
    </message>
    <message>
        <source>Going on from run %1 of %2: it starts again from its first row (a run in one transaction, or of a query, keeps all or nothing)</source>
        <translation>Continuando a execução %1 de %2: ela recomeça da primeira linha (uma execução em uma só transação, ou de uma consulta, grava tudo ou nada)</translation>
    </message>
    <message>
        <source>Going on from run %1 of %2 at row %3</source>
        <translation>Continuando a execução %1 de %2 na linha %3</translation>
    </message>
    <message>
        <source>Going on from run %1 of %2 at item %3</source>
        <translation>Continuando a execução %1 de %2 no item %3</translation>
    </message>
    <message>
        <source>--resume needs the run log, which is turned off</source>
        <translation>--resume precisa do registro de execuções, que está desligado</translation>
    </message>
    <message>
        <source>The run ended, but the run log did not take its end: %1</source>
        <translation>A execução terminou, mas o registro de execuções não registrou o fim: %1</translation>
    </message>
    <message>
        <source>The run log cannot be made in this database: %1 missing, and the engine refused to make it (%2)%3. A backup and restore (gbak -b, then gbak -c to a new file) rebuilds the database and lets the log be made; meanwhile --no-run-log runs without it.</source>
        <translation>O registro de execuções não pode ser criado neste banco de dados: falta %1, e o banco recusou criá-lo (%2)%3. Um backup seguido de restauração (gbak -b, depois gbak -c para um novo arquivo) reconstrói o banco e permite criar o registro; enquanto isso, --no-run-log executa sem ele.</translation>
    </message>
    <message>
        <source>, after a making of a table cut short left pages no table holds</source>
        <translation>, depois que a criação interrompida de uma tabela deixou páginas que nenhuma tabela possui</translation>
    </message>
    <message>
        <source>Not going on from %1: the change history does not read back whole. The notes (OBS_IHA) of IP_HIS_ALTERACOES %2 answer &quot;%3&quot;: the engine lost them when a run was stopped. Going on would bury them under the rows that follow. Write those notes again (or restore the database from a backup), then go on with --from-row %4</source>
        <translation>Não é possível continuar de %1: o histórico de alterações não é lido por inteiro. As observações (OBS_IHA) de IP_HIS_ALTERACOES %2 respondem &quot;%3&quot;: o banco as perdeu quando uma execução foi interrompida. Continuar as enterraria sob as linhas seguintes. Grave essas observações de novo (ou restaure o banco de um backup) e então continue com --from-row %4</translation>
    </message>
    <message>
        <source>(one of those dated from %1 on)</source>
        <translation>(uma das datadas de %1 em diante)</translation>
    </message>
    <message>
        <source>The journal of what this run replaces could not be kept (%1): run %2 cannot be undone</source>
        <translation>O diário do que esta execução substitui não pôde ser guardado (%1): a execução %2 não pode ser desfeita</translation>
    </message>
    <message>
        <source>Run %1 keeps no journal: it cannot be undone</source>
        <translation>A execução %1 não guarda diário: ela não pode ser desfeita</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>%1 row</source>
        <comment>one</comment>
        <translation>%1 linha</translation>
    </message>
    <message>
        <source>%1 rows</source>
        <comment>several</comment>
        <translation>%1 linhas</translation>
    </message>
    <message>
        <source>%1 updated</source>
        <comment>one</comment>
        <translation>%1 atualizada</translation>
    </message>
    <message>
        <source>%1 updated</source>
        <comment>several</comment>
        <translation>%1 atualizadas</translation>
    </message>
    <message>
        <source>%1 created</source>
        <comment>one</comment>
        <translation>%1 criada</translation>
    </message>
    <message>
        <source>%1 created</source>
        <comment>several</comment>
        <translation>%1 criadas</translation>
    </message>
    <message>
        <source>%1 counted</source>
        <comment>one</comment>
        <translation>%1 contada</translation>
    </message>
    <message>
        <source>%1 counted</source>
        <comment>several</comment>
        <translation>%1 contadas</translation>
    </message>
    <message>
        <source>%1 not found</source>
        <comment>one</comment>
        <translation>%1 não encontrada</translation>
    </message>
    <message>
        <source>%1 not found</source>
        <comment>several</comment>
        <translation>%1 não encontradas</translation>
    </message>
    <message>
        <source>%1 skipped</source>
        <comment>one</comment>
        <translation>%1 ignorada</translation>
    </message>
    <message>
        <source>%1 skipped</source>
        <comment>several</comment>
        <translation>%1 ignoradas</translation>
    </message>
    <message>
        <source>%1 refused</source>
        <comment>one</comment>
        <translation>%1 recusada</translation>
    </message>
    <message>
        <source>%1 refused</source>
        <comment>several</comment>
        <translation>%1 recusadas</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <comment>one</comment>
        <translation>%1 com erro</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <comment>several</comment>
        <translation>%1 com erro</translation>
    </message>
    <message>
        <source>%1 unchanged</source>
        <comment>one</comment>
        <translation>%1 sem alteração</translation>
    </message>
    <message>
        <source>%1 unchanged</source>
        <comment>several</comment>
        <translation>%1 sem alteração</translation>
    </message>
    <message>
        <source>%1 rows/s</source>
        <translation>%1 linhas/s</translation>
    </message>
    <message>
        <source>dry run: nothing was written</source>
        <translation>simulação: nada foi gravado</translation>
    </message>
    <message>
        <source>stopped by an error, nothing was written</source>
        <translation>interrompida por erro, nada foi gravado</translation>
    </message>
    <message>
        <source>stopped by an error</source>
        <translation>interrompida por erro</translation>
    </message>
    <message>
        <source>%1 row after row %2 was not read</source>
        <comment>one</comment>
        <translation>%1 linha depois da linha %2 não foi lida</translation>
    </message>
    <message>
        <source>%1 rows after row %2 were not read</source>
        <comment>several</comment>
        <translation>%1 linhas depois da linha %2 não foram lidas</translation>
    </message>
    <message>
        <source>%1 window of rows sent</source>
        <comment>one</comment>
        <translation>%1 janela de linhas enviada</translation>
    </message>
    <message>
        <source>%1 windows of rows sent</source>
        <comment>several</comment>
        <translation>%1 janelas de linhas enviadas</translation>
    </message>
    <message>
        <source>%1 ran again row by row</source>
        <comment>one window</comment>
        <translation>%1 refeita linha a linha</translation>
    </message>
    <message>
        <source>%1 ran again row by row</source>
        <comment>several windows</comment>
        <translation>%1 refeitas linha a linha</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Settings file %1 (%2) does not exist</source>
        <translation>O arquivo de configurações %1 (%2) não existe</translation>
    </message>
    <message>
        <source>Settings file %1 cannot be read: %2</source>
        <translation>O arquivo de configurações %1 não pode ser lido: %2</translation>
    </message>
    <message>
        <source>Settings file %1 is not a settings file: it is larger than 1 MiB</source>
        <translation>O arquivo de configurações %1 não é um arquivo de configurações: tem mais de 1 MiB</translation>
    </message>
    <message>
        <source>Settings file %1: line %2 is not UTF-8 text (save the file as UTF-8)</source>
        <translation>Arquivo de configurações %1: a linha %2 não é texto UTF-8 (salve o arquivo como UTF-8)</translation>
    </message>
    <message>
        <source>Settings file %1 is not a text file: line %2 holds a control character</source>
        <translation>O arquivo de configurações %1 não é um arquivo de texto: a linha %2 contém um caractere de controle</translation>
    </message>
    <message>
        <source>Settings file %1: line %2 is not a setting: it is neither key=value, a [section] nor a comment (; or #)</source>
        <translation>Arquivo de configurações %1: a linha %2 não é uma configuração: não é chave=valor, nem uma [seção], nem um comentário (; ou #)</translation>
    </message>
    <message>
        <source>Settings file %1: unknown key %2 in [%3] (line %4), ignored</source>
        <translation>Arquivo de configurações %1: chave desconhecida %2 em [%3] (linha %4), ignorada</translation>
    </message>
    <message>
        <source>Settings file %1: %2 in [%3] is given on lines %4 and %5; line %5 counts</source>
        <translation>Arquivo de configurações %1: %2 em [%3] aparece nas linhas %4 e %5; vale a linha %5</translation>
    </message>
    <message>
        <source>Settings file %1: SQLDialect must be 1, 2 or 3</source>
        <translation>Arquivo de configurações %1: SQLDialect deve ser 1, 2 ou 3</translation>
    </message>
    <message>
        <source>Settings file %1: RunLog must be 1 or 0</source>
        <translation>Arquivo de configurações %1: RunLog deve ser 1 ou 0</translation>
    </message>
    <message>
        <source>Settings file %1: RecomputeStatistics must be 1 or 0</source>
        <translation>Arquivo de configurações %1: RecomputeStatistics deve ser 1 ou 0</translation>
    </message>
    <message>
        <source>Settings file %1: DecimalSeparator must be one character</source>
        <translation>Arquivo de configurações %1: DecimalSeparator deve ser um só caractere</translation>
    </message>
    <message>
        <source>No settings file to keep the choice in: the user&apos;s config folder is unknown</source>
        <translation>Não há arquivo de configurações onde guardar a escolha: a pasta de configurações do usuário é desconhecida</translation>
    </message>
    <message>
        <source>Settings file %1: the %2 cannot be kept in it: it holds a line break or another control character</source>
        <translation>Arquivo de configurações %1: não é possível guardar nele o valor de %2: contém uma quebra de linha ou outro caractere de controle</translation>
    </message>
    <message>
        <source>Settings file %1 cannot be written: its folder cannot be made</source>
        <translation>O arquivo de configurações %1 não pode ser gravado: sua pasta não pode ser criada</translation>
    </message>
    <message>
        <source>Settings file %1 cannot be written: %2</source>
        <translation>O arquivo de configurações %1 não pode ser gravado: %2</translation>
    </message>
    <message>
        <source>Settings file %1 (%2) is a folder, not a file</source>
        <translation>O arquivo de configurações %1 (%2) é uma pasta, não um arquivo</translation>
    </message>
    <message>
        <source>Settings file %1 (%2) is not a regular file (a device, a pipe or a socket)</source>
        <translation>O arquivo de configurações %1 (%2) não é um arquivo comum (um dispositivo, um pipe ou um socket)</translation>
    </message>
    <message>
        <source>The setting %1 is too long: %2 bytes, at most %3</source>
        <translation>A configuração %1 é longa demais: %2 bytes, no máximo %3</translation>
    </message>
    <message>
        <source>Settings file %1: Journal must be 1 or 0</source>
        <translation>Arquivo de configurações %1: Journal deve ser 1 ou 0</translation>
    </message>
</context>
<context>
    <name>Stop</name>
    <message>
        <source>Stopped by the user</source>
        <translation>Interrompida pelo usuário</translation>
    </message>
</context>
<context>
    <name>Undo</name>
    <message>
        <source>(deleted)</source>
        <translation>(apagado)</translation>
    </message>
    <message>
        <source>(a record with this key)</source>
        <translation>(um registro com esta chave)</translation>
    </message>
    <message>
        <source>insert again into %1: %2</source>
        <translation>incluir de novo em %1: %2</translation>
    </message>
    <message>
        <source>(the record)</source>
        <translation>(o registro)</translation>
    </message>
    <message>
        <source>(no record)</source>
        <translation>(nenhum registro)</translation>
    </message>
    <message>
        <source>delete from %1: %2</source>
        <translation>apagar de %1: %2</translation>
    </message>
    <message>
        <source>restore in %1 (%2): %3</source>
        <translation>restaurar em %1 (%2): %3</translation>
    </message>
    <message>
        <source>%1 has no column %2 any more: the run cannot be undone</source>
        <translation>%1 não tem mais a coluna %2: a execução não pode ser desfeita</translation>
    </message>
    <message>
        <source>This database keeps no journal of its runs: nothing can be undone</source>
        <translation>Este banco não guarda diário das suas execuções: nada pode ser desfeito</translation>
    </message>
    <message>
        <source>The run log holds no run %1</source>
        <translation>O registro de execuções não tem a execução %1</translation>
    </message>
    <message>
        <source>Run %1 was undone already (by run %2)</source>
        <translation>A execução %1 já foi desfeita (pela execução %2)</translation>
    </message>
    <message>
        <source>The journal of run %1 was dropped (runs --forget-before): it cannot be undone</source>
        <translation>O diário da execução %1 foi apagado (runs --forget-before): ela não pode ser desfeita</translation>
    </message>
    <message>
        <source>Run %1 kept no journal: it cannot be undone</source>
        <translation>A execução %1 não guardou diário: ela não pode ser desfeita</translation>
    </message>
    <message>
        <source>undid run %1 of %2: %3 records</source>
        <translation>desfez a execução %1 de %2: %3 registros</translation>
    </message>
</context>
<context>
    <name>UndoJournal</name>
    <message>
        <source>Table unknown: %1</source>
        <translation>Tabela desconhecida: %1</translation>
    </message>
    <message>
        <source>The journal holds a record it cannot read: %1</source>
        <translation>O diário tem um registro que não pode ser lido: %1</translation>
    </message>
</context>
<context>
    <name>Workbook</name>
    <message>
        <source>the file is damaged (%1)</source>
        <translation>o arquivo está danificado (%1)</translation>
    </message>
    <message>
        <source>the file ends before the end of the first worksheet</source>
        <translation>o arquivo termina antes do fim da primeira aba</translation>
    </message>
    <message>
        <source>the file ends in the middle of a record</source>
        <translation>o arquivo termina no meio de um registro</translation>
    </message>
    <message>
        <source>the workbook is encrypted (protected by a password)</source>
        <translation>a planilha está criptografada (protegida por senha)</translation>
    </message>
    <message>
        <source>an XF record is too short</source>
        <translation>um registro XF é curto demais</translation>
    </message>
    <message>
        <source>an INTEGER record is too short</source>
        <translation>um registro INTEGER é curto demais</translation>
    </message>
    <message>
        <source>a NUMBER record is too short</source>
        <translation>um registro NUMBER é curto demais</translation>
    </message>
    <message>
        <source>a LABEL record is too short</source>
        <translation>um registro LABEL é curto demais</translation>
    </message>
    <message>
        <source>a BOOLERR record is too short</source>
        <translation>um registro BOOLERR é curto demais</translation>
    </message>
    <message>
        <source>a FORMULA record is too short</source>
        <translation>um registro FORMULA é curto demais</translation>
    </message>
    <message>
        <source>an RK record is too short</source>
        <translation>um registro RK é curto demais</translation>
    </message>
    <message>
        <source>a string runs past the end of its record</source>
        <translation>um texto passa do fim de seu registro</translation>
    </message>
    <message>
        <source>Cannot open workbook %1: %2</source>
        <translation>Não é possível abrir a planilha %1: %2</translation>
    </message>
    <message>
        <source>not a workbook of a kind that can be read (.xls, .xlsx, .ods) nor a text file (.csv): it holds the control character 0x%1 at character %2</source>
        <translation>não é uma planilha de um tipo que possa ser lido (.xls, .xlsx, .ods) nem um arquivo de texto (.csv): contém o caractere de controle 0x%1 na posição %2</translation>
    </message>
    <message>
        <source>the quoted field that starts on line %1 is never closed</source>
        <translation>o campo entre aspas que começa na linha %1 nunca é fechado</translation>
    </message>
    <message>
        <source>line %1 has more than %2 fields</source>
        <translation>a linha %1 tem mais de %2 campos</translation>
    </message>
    <message>
        <source>the file has more than %1 lines, more than a sheet holds</source>
        <translation>o arquivo tem mais de %1 linhas, mais do que cabe em uma aba</translation>
    </message>
    <message>
        <source>the repeat count &apos;%1&apos; is not valid</source>
        <translation>a contagem de repetições &apos;%1&apos; não é válida</translation>
    </message>
    <message>
        <source>an OpenDocument file of another kind (%1), not a spreadsheet</source>
        <translation>um arquivo OpenDocument de outro tipo (%1), não uma planilha</translation>
    </message>
    <message>
        <source>the workbook has no sheet</source>
        <translation>a planilha não tem nenhuma aba</translation>
    </message>
    <message>
        <source>a cell of type %1 holds the malformed value &apos;%2&apos;</source>
        <translation>uma célula do tipo %1 contém o valor malformado &apos;%2&apos;</translation>
    </message>
    <message>
        <source>a cell has the unknown value type &apos;%1&apos;</source>
        <translation>uma célula tem o tipo de valor desconhecido &apos;%1&apos;</translation>
    </message>
    <message>
        <source>the part %1 is damaged at line %2: %3</source>
        <translation>a parte %1 está danificada na linha %2: %3</translation>
    </message>
    <message>
        <source>the OpenDocument package has no content.xml, the part that holds the sheets</source>
        <translation>o pacote OpenDocument não tem content.xml, a parte que contém as abas</translation>
    </message>
    <message>
        <source>the file is damaged at line %1: %2</source>
        <translation>o arquivo está danificado na linha %1: %2</translation>
    </message>
    <message>
        <source>not an Excel workbook (the compound file holds no workbook stream)</source>
        <translation>não é uma planilha do Excel (o arquivo composto não contém o fluxo Workbook)</translation>
    </message>
    <message>
        <source>the file is damaged (its workbook stream cannot be opened)</source>
        <translation>o arquivo está danificado (seu fluxo Workbook não pode ser aberto)</translation>
    </message>
    <message>
        <source>the file is damaged (its workbook stream is longer than the file)</source>
        <translation>o arquivo está danificado (seu fluxo Workbook é maior que o arquivo)</translation>
    </message>
    <message>
        <source>the file is damaged (its workbook stream cannot be read)</source>
        <translation>o arquivo está danificado (seu fluxo Workbook não pode ser lido)</translation>
    </message>
    <message>
        <source>a sheet starts past the end of the workbook stream</source>
        <translation>uma aba começa depois do fim do fluxo Workbook</translation>
    </message>
    <message>
        <source>the workbook stream ends in the middle of the data</source>
        <translation>o fluxo Workbook termina no meio dos dados</translation>
    </message>
    <message>
        <source>the workbook stream ends in the middle of a record</source>
        <translation>o fluxo Workbook termina no meio de um registro</translation>
    </message>
    <message>
        <source>a record ends in the middle of its data</source>
        <translation>um registro termina no meio de seus dados</translation>
    </message>
    <message>
        <source>a string is cut in the middle of a character</source>
        <translation>um texto é cortado no meio de um caractere</translation>
    </message>
    <message>
        <source>the workbook is in an Excel 2.x-4.x format, which is not supported</source>
        <translation>a planilha está em um formato do Excel 2.x-4.x, que não é suportado</translation>
    </message>
    <message>
        <source>the workbook stream does not start with a BOF record</source>
        <translation>o fluxo Workbook não começa com um registro BOF</translation>
    </message>
    <message>
        <source>the workbook stream does not start with the workbook globals</source>
        <translation>o fluxo Workbook não começa com os dados globais da planilha</translation>
    </message>
    <message>
        <source>the workbook has no worksheet</source>
        <translation>a planilha não tem nenhuma aba de dados</translation>
    </message>
    <message>
        <source>the first worksheet does not start with a BOF record</source>
        <translation>a primeira aba não começa com um registro BOF</translation>
    </message>
    <message>
        <source>a LABELSST record is too short</source>
        <translation>um registro LABELSST é curto demais</translation>
    </message>
    <message>
        <source>a cell refers to a string missing from the shared string table</source>
        <translation>uma célula se refere a um texto que falta na tabela de textos compartilhados</translation>
    </message>
    <message>
        <source>a MULRK record is too short</source>
        <translation>um registro MULRK é curto demais</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>o arquivo não existe</translation>
    </message>
    <message>
        <source>the first sheet (relationship &apos;%1&apos;) has no part</source>
        <translation>a primeira aba (relação &apos;%1&apos;) não tem parte</translation>
    </message>
    <message>
        <source>the first sheet is a chart</source>
        <translation>a primeira aba é um gráfico</translation>
    </message>
    <message>
        <source>the first sheet is a dialog sheet</source>
        <translation>a primeira aba é uma folha de diálogo</translation>
    </message>
    <message>
        <source>the row number &apos;%1&apos; is not valid</source>
        <translation>o número de linha &apos;%1&apos; não é válido</translation>
    </message>
    <message>
        <source>the cell reference &apos;%1&apos; is not valid</source>
        <translation>a referência de célula &apos;%1&apos; não é válida</translation>
    </message>
    <message>
        <source>row %1 has more than 16384 cells</source>
        <translation>a linha %1 tem mais de 16384 células</translation>
    </message>
    <message>
        <source>cell %1 has the unknown type &apos;%2&apos;</source>
        <translation>a célula %1 tem o tipo desconhecido &apos;%2&apos;</translation>
    </message>
    <message>
        <source>cell %1 holds the malformed number &apos;%2&apos;</source>
        <translation>a célula %1 contém o número malformado &apos;%2&apos;</translation>
    </message>
    <message>
        <source>cell %1 refers to the shared string &apos;%2&apos;, which the workbook does not have</source>
        <translation>a célula %1 se refere ao texto compartilhado &apos;%2&apos;, que a planilha não tem</translation>
    </message>
    <message>
        <source>cell %1 holds the malformed boolean &apos;%2&apos;</source>
        <translation>a célula %1 contém o booleano malformado &apos;%2&apos;</translation>
    </message>
    <message>
        <source>cell %1 holds the malformed date &apos;%2&apos;</source>
        <translation>a célula %1 contém a data malformada &apos;%2&apos;</translation>
    </message>
    <message>
        <source>the part %1 is damaged (its data cannot be inflated)</source>
        <translation>a parte %1 está danificada (seus dados não podem ser descompactados)</translation>
    </message>
    <message>
        <source>not a readable zip package (%1)</source>
        <translation>não é um pacote zip legível (%1)</translation>
    </message>
    <message>
        <source>the part %1 is damaged (%2)</source>
        <translation>a parte %1 está danificada (%2)</translation>
    </message>
    <message>
        <source>the part %1 is missing</source>
        <translation>falta a parte %1</translation>
    </message>
    <message>
        <source>an entity is not closed</source>
        <translation>uma entidade não está fechada</translation>
    </message>
    <message>
        <source>the character reference &amp;%1; is not valid</source>
        <translation>a referência de caractere &amp;%1; não é válida</translation>
    </message>
    <message>
        <source>the entity &amp;%1; is not known</source>
        <translation>a entidade &amp;%1; é desconhecida</translation>
    </message>
    <message>
        <source>the document ends inside %1</source>
        <translation>o documento termina dentro de %1</translation>
    </message>
    <message>
        <source>the document ends inside &lt;%1&gt;</source>
        <translation>o documento termina dentro de &lt;%1&gt;</translation>
    </message>
    <message>
        <source>a tag has no name</source>
        <translation>uma tag não tem nome</translation>
    </message>
    <message>
        <source>a malformed tag &lt;%1&gt;</source>
        <translation>uma tag malformada &lt;%1&gt;</translation>
    </message>
    <message>
        <source>an attribute without a value in &lt;%1&gt;</source>
        <translation>um atributo sem valor em &lt;%1&gt;</translation>
    </message>
    <message>
        <source>an unquoted attribute in &lt;%1&gt;</source>
        <translation>um atributo sem aspas em &lt;%1&gt;</translation>
    </message>
    <message>
        <source>a malformed end tag &lt;/%1&gt;</source>
        <translation>uma tag de fechamento malformada &lt;/%1&gt;</translation>
    </message>
    <message>
        <source>&lt;/%1&gt; does not close the open element</source>
        <translation>&lt;/%1&gt; não fecha o elemento aberto</translation>
    </message>
    <message>
        <source>Cell %1 holds the error value %2</source>
        <translation>A célula %1 contém o valor de erro %2</translation>
    </message>
    <message>
        <source>the first sheet is too large to read (more than %1 cells)</source>
        <translation>a primeira folha é grande demais para ler (mais de %1 células)</translation>
    </message>
    <message>
        <source>the workbook is too large to read (the memory ran out)</source>
        <translation>a planilha é grande demais para ler (a memória acabou)</translation>
    </message>
    <message>
        <source>Cannot open workbook %1: an XML file or web page, not an OpenDocument spreadsheet nor delimited text</source>
        <translation>Não é possível abrir a planilha %1: é um arquivo XML ou página da web, não uma planilha OpenDocument nem texto delimitado</translation>
    </message>
    <message>
        <source>Cannot open workbook %1: the file is empty</source>
        <translation>Não é possível abrir a planilha %1: o arquivo está vazio</translation>
    </message>
    <message>
        <source>a single element or text is larger than %1 MiB</source>
        <translation>um único elemento ou texto tem mais de %1 MiB</translation>
    </message>
    <message>
        <source>the elements nest deeper than %1 levels</source>
        <translation>os elementos se aninham em mais de %1 níveis</translation>
    </message>
    <message>
        <source>the texts of the first sheet are too large to read (more than %1 MiB)</source>
        <translation>os textos da primeira folha são grandes demais para ler (mais de %1 MiB)</translation>
    </message>
    <message>
        <source>%1 holds a text longer than %2 characters, the most a cell holds</source>
        <translation>%1 contém um texto de mais de %2 caracteres, o máximo que uma célula contém</translation>
    </message>
    <message>
        <source>the shared string %1</source>
        <translation>o texto compartilhado %1</translation>
    </message>
    <message>
        <source>cell %1</source>
        <translation>a célula %1</translation>
    </message>
    <message>
        <source>a row without a number comes after row 1048576, the last of a sheet</source>
        <translation>uma linha sem número vem depois da linha 1048576, a última de uma folha</translation>
    </message>
    <message>
        <source>cell %1 holds a text longer than %2 characters, the most a cell holds</source>
        <translation>a célula %1 contém um texto de mais de %2 caracteres, o máximo que uma célula contém</translation>
    </message>
    <message>
        <source>cell %1 holds a text with a broken character (half of a UTF-16 surrogate pair)</source>
        <translation>a célula %1 contém um texto com um caractere partido (metade de um par substituto UTF-16)</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>é uma pasta</translation>
    </message>
    <message>
        <source>it is a named pipe (FIFO), not a regular file</source>
        <translation>é um pipe nomeado (FIFO), não um arquivo comum</translation>
    </message>
    <message>
        <source>it is a device, not a regular file</source>
        <translation>é um dispositivo, não um arquivo comum</translation>
    </message>
    <message>
        <source>it is a socket, not a regular file</source>
        <translation>é um socket, não um arquivo comum</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>não é um arquivo comum</translation>
    </message>
    <message>
        <source>row %1 holds values past column XFD, the last of a sheet</source>
        <translation>a linha %1 tem valores depois da coluna XFD, a última de uma folha</translation>
    </message>
    <message>
        <source>row %1 holds values, past row 1048576, the last of a sheet</source>
        <translation>a linha %1 tem valores, depois da linha 1048576, a última de uma folha</translation>
    </message>
    <message>
        <source>the part %1 inflates to %2 MiB, more than %3 times the size of the whole file, which no true sheet does</source>
        <translation>a parte %1 se descompacta em %2 MiB, mais de %3 vezes o tamanho do arquivo inteiro, o que nenhuma planilha verdadeira faz</translation>
    </message>
</context>
<context>
    <name>XlsxFile</name>
    <message>
        <source>libxlsxwriter cannot start a workbook</source>
        <translation>a libxlsxwriter não conseguiu iniciar uma pasta de trabalho</translation>
    </message>
    <message>
        <source>libxlsxwriter cannot add a sheet</source>
        <translation>a libxlsxwriter não conseguiu acrescentar uma planilha</translation>
    </message>
</context>
<context>
    <name>conversor::app::OutcomesModel</name>
    <message>
        <source>updated</source>
        <translation>atualizada</translation>
    </message>
    <message>
        <source>created</source>
        <translation>criada</translation>
    </message>
    <message>
        <source>counted</source>
        <translation>contada</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>não encontrada</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>ignorada</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>recusada</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>com erro</translation>
    </message>
    <message>
        <source>unchanged</source>
        <translation>inalterada</translation>
    </message>
    <message>
        <source>Row</source>
        <translation>Linha</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Chave</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>Detalhe</translation>
    </message>
</context>
<context>
    <name>conversor::app::OutcomesView</name>
    <message>
        <source>Search key or detail</source>
        <translation>Buscar na chave ou no detalhe</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Outcome:</source>
        <translation>Resultado:</translation>
    </message>
    <message>
        <source>All (%1)</source>
        <translation>Todos (%1)</translation>
    </message>
</context>
<context>
    <name>conversor::app::TFPrincipal</name>
    <message>
        <source>Save &amp;failed rows…</source>
        <translation>Salvar linhas com &amp;erro…</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Exibir</translation>
    </message>
    <message>
        <source>Save failed rows</source>
        <translation>Salvar linhas com erro</translation>
    </message>
    <message>
        <source>-failed rows</source>
        <translation>-linhas com erro</translation>
    </message>
    <message>
        <source>Failed rows saved to %1: %2</source>
        <translation>Linhas com erro gravadas em %1: %2</translation>
    </message>
    <message>
        <source>Row outcomes</source>
        <translation>Resultados por linha</translation>
    </message>
    <message>
        <source>Row &amp;outcomes</source>
        <translation>&amp;Resultados por linha</translation>
    </message>
    <message>
        <source>There is no routine &apos;%1&apos;.</source>
        <translation>A rotina &apos;%1&apos; não existe.</translation>
    </message>
    <message>
        <source>Unexpected error in the conversion.</source>
        <translation>Erro inesperado na conversão.</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Arquivo</translation>
    </message>
    <message>
        <source>&amp;Open workbook…</source>
        <translation>Abrir &amp;planilha…</translation>
    </message>
    <message>
        <source>&amp;Save report…</source>
        <translation>&amp;Salvar relatório…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>Sai&amp;r</translation>
    </message>
    <message>
        <source>&amp;Routine</source>
        <translation>&amp;Rotina</translation>
    </message>
    <message>
        <source>Simulate (do not write)</source>
        <translation>Simular (não gravar)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aj&amp;uda</translation>
    </message>
    <message>
        <source>&amp;About…</source>
        <translation>&amp;Sobre…</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Sobre</translation>
    </message>
    <message>
        <source>Brings municipal spreadsheet data into a Firebird database.</source>
        <translation>Leva os dados das planilhas do município a um banco de dados Firebird.</translation>
    </message>
    <message>
        <source>Version %1, built from commit %2</source>
        <translation>Versão %1, compilada a partir do commit %2</translation>
    </message>
    <message>
        <source>Open workbook</source>
        <translation>Abrir planilha</translation>
    </message>
    <message>
        <source>Workbooks (*.xls *.xlsx *.xlsm *.xltx *.xltm *.ods *.fods *.csv *.txt)</source>
        <translation>Planilhas (*.xls *.xlsx *.xlsm *.xltx *.xltm *.ods *.fods *.csv *.txt)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Todos os arquivos (*)</translation>
    </message>
    <message>
        <source>Save report</source>
        <translation>Salvar relatório</translation>
    </message>
    <message>
        <source>Text for spreadsheets (*.csv)</source>
        <translation>Texto para planilhas (*.csv)</translation>
    </message>
    <message>
        <source>Excel workbook (*.xlsx)</source>
        <translation>Pasta de trabalho do Excel (*.xlsx)</translation>
    </message>
    <message>
        <source>JSON lines (*.jsonl)</source>
        <translation>Linhas JSON (*.jsonl)</translation>
    </message>
    <message>
        <source>Report saved to %1</source>
        <translation>Relatório salvo em %1</translation>
    </message>
    <message>
        <source>The choice is not remembered: %1</source>
        <translation>A escolha não foi guardada: %1</translation>
    </message>
    <message>
        <source>(dry run)</source>
        <translation>(simulação)</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>Decorrido %1</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>Faltam %1</translation>
    </message>
    <message>
        <source>Continue where it stopped</source>
        <translation>Continuar de onde parou</translation>
    </message>
    <message>
        <source>Goes on from row %1 (run %2)</source>
        <translation>Continua da linha %1 (execução %2)</translation>
    </message>
    <message>
        <source>Starts again from the first row (run %1)</source>
        <translation>Recomeça da primeira linha (execução %1)</translation>
    </message>
    <message>
        <source>; the workbook has changed since</source>
        <translation>; a planilha mudou desde então</translation>
    </message>
    <message>
        <source>The workbook has changed since run %1. Go on from row %2 anyway?</source>
        <translation>A planilha mudou desde a execução %1. Continuar da linha %2 mesmo assim?</translation>
    </message>
    <message>
        <source>The workbook has changed since run %1. Go on from the first row anyway?</source>
        <translation>A planilha mudou desde a execução %1. Continuar da primeira linha mesmo assim?</translation>
    </message>
    <message>
        <source>Rows before %1 are committed. Fix row %1 in the workbook and use &quot;Continue where it stopped&quot; to go on from it.</source>
        <translation>As linhas antes da %1 estão gravadas. Corrija a linha %1 na planilha e use &quot;Continuar de onde parou&quot; para seguir a partir dela.</translation>
    </message>
    <message>
        <source>%1 non-empty row lies past row %2, the last this routine reads: it will not be read (Routine &gt; Read up to row… reads further).</source>
        <translation>%1 linha não vazia depois da linha %2, a última que esta rotina lê: ela não será lida (Rotina &gt; Ler até a linha… lê além).</translation>
    </message>
    <message>
        <source>%1 non-empty rows lie past row %2, the last this routine reads: they will not be read (Routine &gt; Read up to row… reads further).</source>
        <translation>%1 linhas não vazias depois da linha %2, a última que esta rotina lê: elas não serão lidas (Rotina &gt; Ler até a linha… lê além).</translation>
    </message>
    <message>
        <source>Run the routine on the rows up to row %1?</source>
        <translation>Executar a rotina nas linhas até a linha %1?</translation>
    </message>
    <message>
        <source>The rows before %1 are not all committed (a commit failed or the connection was lost). Use &quot;Continue where it stopped&quot;: it goes on after the last row the run log holds as committed.</source>
        <translation>As linhas antes da %1 não estão todas gravadas (uma gravação falhou ou a conexão foi perdida). Use &quot;Continuar de onde parou&quot;: continua depois da última linha que o registro de execuções tem como gravada.</translation>
    </message>
    <message>
        <source>This routine reads no workbook.</source>
        <translation>Esta rotina não lê planilha.</translation>
    </message>
    <message>
        <source>Read the workbook up to row (%1 reads up to row %2):</source>
        <translation>Ler a planilha até a linha (%1 lê até a linha %2):</translation>
    </message>
    <message>
        <source>Read up to row…</source>
        <translation>Ler até a linha…</translation>
    </message>
    <message>
        <source>(up to row %1)</source>
        <translation>(até a linha %1)</translation>
    </message>
    <message>
        <source>The report cannot replace %1: the runs read it.</source>
        <translation>O relatório não pode substituir %1: as execuções o leem.</translation>
    </message>
    <message>
        <source>The failed rows cannot replace %1: the runs read it.</source>
        <translation>As linhas com erro não podem substituir %1: as execuções o leem.</translation>
    </message>
    <message>
        <source>&amp;Undo a run…</source>
        <translation>&amp;Desfazer execução…</translation>
    </message>
    <message>
        <source>%1 [%2]: the run left %3, now %4</source>
        <translation>%1 [%2]: a execução deixou %3, agora %4</translation>
    </message>
    <message>
        <source>%1 [%2] %3: the run left %4, now %5</source>
        <translation>%1 [%2] %3: a execução deixou %4, agora %5</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>e mais %1</translation>
    </message>
    <message>
        <source>This database keeps no journal of its runs: nothing can be undone.</source>
        <translation>Este banco não guarda diário das suas execuções: nada pode ser desfeito.</translation>
    </message>
    <message>
        <source>%1 - %2 - %3 - %4 (%5 records)</source>
        <translation>%1 - %2 - %3 - %4 (%5 registros)</translation>
    </message>
    <message>
        <source>No recent run can be undone.</source>
        <translation>Nenhuma execução recente pode ser desfeita.</translation>
    </message>
    <message>
        <source>Run to undo:</source>
        <translation>Execução a desfazer:</translation>
    </message>
    <message>
        <source>Run %1 cannot be undone: %2 record(s) changed since it wrote them. Nothing was changed.

%3</source>
        <translation>A execução %1 não pode ser desfeita: %2 registro(s) alterado(s) depois que ela os gravou. Nada foi alterado.

%3</translation>
    </message>
    <message>
        <source>Undo run %1? %2 record(s) go back to what they were before it; values that generators gave are not given back.</source>
        <translation>Desfazer a execução %1? %2 registro(s) voltam ao que eram antes dela; os valores que os geradores deram não são devolvidos.</translation>
    </message>
    <message>
        <source>Run %1 undone: %2 record(s) taken back, recorded as run %3.</source>
        <translation>Execução %1 desfeita: %2 registro(s) desfeito(s), registrado como execução %3.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Settings file (INI) to use.</source>
        <translation>Arquivo de configuração (INI) a usar.</translation>
    </message>
</context>
</TS>
