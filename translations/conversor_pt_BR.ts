<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>Cli</name>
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
                [--resume] [--from-row N] [--no-run-log]
  conversor runs [--routine NAME] [--limit N] [--database DSN] [--user NAME] [--config FILE]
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
         --report FILE one line per row (per item for the routines without
                       a workbook): the row, its key, the outcome (updated,
                       created, counted, not found, skipped, refused,
                       failed, unchanged) and a detail. The format follows
                       the name: .csv (UTF-8, &apos;;&apos; between fields), .xlsx or
                       .jsonl. Written however the run ends.
         After every run one line on stderr sums the rows up by outcome;
         on a terminal, stderr also shows the progress with the time left.
         stdout holds only the routine&apos;s own messages and list lines.
         Every run is recorded in the database&apos;s run log (made on the first
         run); one run of a routine at a time. --resume goes on after the last
         row committed by the last unfinished run of the routine on the same
         workbook; --from-row N starts at row N; --no-run-log (or RunLog=0 in
         the settings) keeps the database free of the log.
runs     lists the recent runs of the run log, newest first.
list     lists the routines.
init-db  creates a database holding every table and generator the routines use.
cells    prints the text of every non-empty cell of the first sheet (or RANGE,
         such as A1:K20): address, a tab, the text.

Settings: --config FILE, else $CONVERSOR_CONFIG, else ./conversor.ini, else
~/.config/conversor/conversor.ini. CONVERSOR_DATABASE overrides the database.
conversor.example.ini, beside the program, holds the shipped settings.
</source>
        <translation>Uso:
  conversor run [ROTINA [PLANILHA]] [--database DSN] [--user NOME] [--role NOME]
                [--charset NOME] [--config ARQUIVO] [--dry-run] [--report ARQUIVO]
                [--resume] [--from-row N] [--no-run-log]
  conversor runs [--routine NOME] [--limit N] [--database DSN] [--user NOME] [--config ARQUIVO]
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
         --report ARQUIVO uma linha por linha da planilha (por item nas rotinas
                       sem planilha): a linha, sua chave, o resultado (updated,
                       created, counted, not found, skipped, refused,
                       failed, unchanged) e um detalhe. O formato segue
                       o nome: .csv (UTF-8, &apos;;&apos; entre campos), .xlsx ou
                       .jsonl. Gravado qualquer que seja o fim da execução.
         Depois de cada execução, uma linha em stderr soma as linhas por
         resultado; em um terminal, stderr mostra também o progresso e o
         tempo restante. stdout traz só as mensagens e linhas da própria rotina.
         Cada execução fica registrada no registro de execuções do banco (criado
         na primeira execução); uma execução de cada rotina por vez. --resume
         continua depois da última linha gravada pela última execução não
         concluída da rotina sobre a mesma planilha; --from-row N começa na
         linha N; --no-run-log (ou RunLog=0 nas configurações) deixa o banco
         sem o registro.
runs     lista as execuções recentes do registro, da mais nova à mais antiga.
list     lista as rotinas.
init-db  cria um banco com todas as tabelas e geradores que as rotinas usam.
cells    mostra o texto de cada célula não vazia da primeira planilha (ou do
         INTERVALO, como A1:K20): endereço, uma tabulação, o texto.

Configurações: --config ARQUIVO, senão $CONVERSOR_CONFIG, senão ./conversor.ini,
senão ~/.config/conversor/conversor.ini. CONVERSOR_DATABASE substitui o banco.
conversor.example.ini, ao lado do programa, traz as configurações de fábrica.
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
</context>
<context>
    <name>RunFrame</name>
    <message>
        <source>A dry run needs a connection with no open transaction</source>
        <translation>Uma simulação precisa de uma conexão sem transação aberta</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>linhas/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>simulação: nada foi gravado</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>interrompida por erro, nada foi gravado</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>interrompida por erro</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>conversor</name>
    <message>
        <source>row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>outcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write the report %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>libxlsxwriter cannot add a sheet</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>conversor::OutcomeReport</name>
    <message>
        <source>Cannot write the report %1: the name must end in .csv, .xlsx or .jsonl</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>conversor::XlsxWorkbook</name>
    <message>
        <source>libxlsxwriter cannot start a workbook</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>conversor::app::TFPrincipal</name>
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
</context>
<context>
    <name>main</name>
    <message>
        <source>Settings file (INI) to use.</source>
        <translation>Arquivo de configuração (INI) a usar.</translation>
    </message>
</context>
</TS>
