<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>Cli</name>
    <message>
        <source>Usage:
  conversor run [ROUTINE [WORKBOOK]] [--database DSN] [--user NAME] [--role NAME]
                [--charset NAME] [--config FILE]
  conversor list
  conversor init-db FILE
  conversor cells WORKBOOK [RANGE]
  conversor --help | --version

run      runs a conversion routine on a workbook against the target database;
         with no routine, the build&apos;s routine and workbook of the settings.
         The database is a file path (embedded engine) or host[/port]:path.
         The password comes from the settings or CONVERSOR_PASSWORD, never
         from the command line.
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
                [--charset NOME] [--config ARQUIVO]
  conversor list
  conversor init-db ARQUIVO
  conversor cells PLANILHA [INTERVALO]
  conversor --help | --version

run      executa uma rotina de conversão sobre uma planilha no banco de destino;
         sem rotina, a rotina e a planilha do build, das configurações.
         O banco é o caminho de um arquivo (motor embutido) ou host[/porta]:caminho.
         A senha vem das configurações ou de CONVERSOR_PASSWORD, nunca
         da linha de comando.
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
        <source>Workbooks (*.xls *.xlsx)</source>
        <translation>Planilhas (*.xls *.xlsx)</translation>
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
