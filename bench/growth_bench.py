#!/usr/bin/python3
"""The growth benchmark's runs and table (started by run-growth-bench, which
says what it measures and which settings it takes).

    growth_bench.py CONVERSOR SOURCE_DIR CACHE_DIR
"""
import hashlib
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

conversor, source_dir, cache_dir = sys.argv[1:4]
here = os.path.join(source_dir, 'bench')
data_script = os.path.join(here, 'make_growth_data.py')
small = int(os.environ.get('GROWTH_SMALL', '5000'))
large = int(os.environ.get('GROWTH_LARGE', '200000'))
timeout = float(os.environ.get('GROWTH_TIMEOUT', '900'))
use_server = os.environ.get('GROWTH_SERVER', '1') != '0'
use_embedded = os.environ.get('GROWTH_EMBEDDED', '1') != '0'
server_tool = os.path.join(source_dir, '..', 'shared', 'tools', 'firebird-test-server')
server_port = os.environ.get('GROWTH_PORT', '3064')
password = os.environ.get('FB_TEST_PASSWORD', 'test')
LIMIT = 1.5
repeats = int(os.environ.get('GROWTH_REPEATS', '3'))
SHORT = 5.0  # seconds of wall time
# Below these seconds (processor, wall) a run's rows are not told from the
# noise of its start, which is taken off.
FLOOR = {1: 0.02, 2: 0.05}
PYTHON = '/usr/bin/python3'

listed = subprocess.run([conversor, 'list'], check=True, capture_output=True, text=True).stdout.split('\n')
all_routines = [line.split()[0] for line in listed if line.strip()]
routines = os.environ.get('GROWTH_ROUTINES', '').split() or all_routines
unknown_names = [r for r in routines if r not in all_routines]
if unknown_names:
    sys.exit('run-growth-bench: no such routine: %s' % ' '.join(unknown_names))
NO_WORKBOOK = {'VerificaContribuintes', 'VerificaDiferenca'}


def digest(*paths):
    h = hashlib.sha1()
    for path in paths:
        with open(path, 'rb') as f:
            h.update(f.read())
    return h.hexdigest()[:12]


# What the seed writes depends on the data script and on the catalogue that
# init-db makes: either changed, the cached files are made again.
version = digest(data_script, os.path.join(source_dir, 'src', 'db', 'Catalogue.cpp'))
os.makedirs(cache_dir, exist_ok=True)


def log(text):
    print(text, flush=True)


def workbook_dir():
    folder = os.path.join(cache_dir, 'workbooks-%s-s%d' % (version, small))
    if not os.path.isdir(folder):
        partial = folder + '.partial'
        shutil.rmtree(partial, ignore_errors=True)
        subprocess.run([PYTHON, data_script, 'workbooks', partial, str(small)], check=True)
        os.rename(partial, folder)
    return folder


def seeded(n, books):
    """The cached database of n properties, seeded now if it is not there."""
    path = os.path.join(cache_dir, 'seed-%s-s%d-n%d.fdb' % (version, small, n))
    if os.path.exists(path):
        log('Seeded database of %d properties: %s (cached)' % (n, path))
        return path
    partial = path + '.partial'
    for leftover in (partial,):
        if os.path.exists(leftover):
            os.remove(leftover)
    start = time.monotonic()
    subprocess.run([conversor, 'init-db', partial], check=True, stdout=subprocess.DEVNULL)
    # Seeded without waiting for the disk, then left with forced writes on,
    # as init-db makes it.
    subprocess.run(['gfix', '-user', 'SYSDBA', '-write', 'async', partial], check=True)
    script = subprocess.run([PYTHON, data_script, 'seed', str(n), str(small)], check=True, capture_output=True,
                            text=True).stdout
    out = subprocess.run(['isql-fb', '-q', '-user', 'SYSDBA', '-bail', partial], input=script, capture_output=True,
                         text=True)
    if out.returncode != 0 or 'Statement failed' in out.stderr or 'error' in out.stderr.lower():
        sys.exit('run-growth-bench: the seed failed:\n' + out.stdout[-2000:] + out.stderr[-2000:])
    subprocess.run(['gfix', '-user', 'SYSDBA', '-write', 'sync', partial], check=True)
    # The run log is made once, as in a database that ran routines before:
    # each run then pays only for its own record.
    subprocess.run([conversor, 'run', 'IndicedeCorrecao', os.path.join(books, 'empty.xls'), '--database', partial],
                   check=True, capture_output=True)
    os.rename(partial, path)
    log('Seeded database of %d properties in %.0f s: %s' % (n, time.monotonic() - start, path))
    return path


SUMMARY = re.compile(r'^([\d,.]+) rows?: (.*)$', re.M)
WORK = re.compile(r'([\d,.]+) (updated|created|counted)')


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def process_cpu(pid):
    """Processor seconds of a running process (the server), from /proc."""
    try:
        with open('/proc/%s/stat' % pid) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')
    except OSError:
        return 0.0


def run(routine, books, database, server=None, workbook=None, limit=None):
    """One run on a fresh copy of `database`: (rows, processor s, wall s,
    server processor s, summary or failure text, ok)."""
    work = tempfile.mkdtemp(prefix='growth-')
    try:
        copy = os.path.join(work, 'run.fdb')
        shutil.copyfile(database, copy)
        os.chmod(work, 0o755)
        os.chmod(copy, 0o666)
        command = [conversor, 'run', routine]
        if routine not in NO_WORKBOOK:
            command.append(os.path.join(books, workbook or routine + '.xls'))
        env = dict(os.environ)
        if server:
            command += ['--database', server['prefix'] + copy, '--user', 'SYSDBA']
            env['CONVERSOR_PASSWORD'] = password
        else:
            command += ['--database', copy]
        server_before = process_cpu(server['pid']) if server else 0.0
        cpu_before = children_cpu()
        start = time.monotonic()
        child = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True, start_new_session=True)
        try:
            _, err = child.communicate(timeout=limit or timeout)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.communicate()
            return (None, children_cpu() - cpu_before, time.monotonic() - start, 0.0,
                    '> timeout (%g s)' % (limit or timeout), False)
        wall = time.monotonic() - start
        cpu = children_cpu() - cpu_before
        server_cpu = process_cpu(server['pid']) - server_before if server else 0.0
        found = SUMMARY.findall(err)
        if child.returncode != 0 or not found:
            return None, cpu, wall, server_cpu, 'exit %d: %s' % (child.returncode, err.strip()[-300:]), False
        rows, summary = found[-1]
        # A workbook whose rows all miss (skipped, not found) measures the
        # misses, not the routine: the benchmark's own fault.
        worked = sum(int(re.sub(r'\D', '', count)) for count, outcome in WORK.findall(summary))
        if worked == 0 and not workbook:
            return None, cpu, wall, server_cpu, 'no row was updated, created or counted: ' + summary, False
        return int(re.sub(r'\D', '', rows)), cpu, wall, server_cpu, summary, True
    finally:
        shutil.rmtree(work, ignore_errors=True)


def start_server():
    if not use_server:
        return None, 'No server runs (GROWTH_SERVER=0).'
    if not os.access(server_tool, os.X_OK):
        return None, 'No server runs: %s is missing.' % server_tool
    folder = tempfile.mkdtemp(prefix='growth-server-')
    out = subprocess.run([server_tool, 'start', os.path.join(folder, 'server'), server_port], capture_output=True,
                         text=True)
    if out.returncode != 0:
        return None, 'No server runs: the server did not start (%s).' % (out.stderr.strip().splitlines() or [''])[-1]
    with open(os.path.join(folder, 'server', 'server.pid')) as f:
        pid = f.read().strip()
    return {'prefix': out.stdout.strip(), 'pid': pid, 'folder': folder}, None


def stop_server(server):
    if server:
        subprocess.run([server_tool, 'stop', os.path.join(server['folder'], 'server')], check=False)
        # The server writes its lock files until it is gone.
        for _ in range(100):
            if not os.path.exists('/proc/%s' % server['pid']):
                break
            time.sleep(0.1)
        shutil.rmtree(server['folder'], ignore_errors=True)


def main():
    books = workbook_dir()
    if not os.path.exists(os.path.join(books, 'empty.xls')):
        import xlwt
        book = xlwt.Workbook(encoding='utf-8')
        book.add_sheet('Plan1').write(0, 0, 'ANO')
        book.save(os.path.join(books, 'empty.xls'))
    databases = {n: seeded(n, books) for n in (small, large)}
    server, note = start_server()
    results = {}
    baseline = {}
    try:
        modes = (['embedded'] if use_embedded else []) + (['server'] if server else [])
        # What every run pays before its first row (the process, the
        # attachment, the run log's record), from a run of no rows: taken
        # off each run, so that a routine of a hundred rows shows its rows'
        # cost rather than its start.
        for mode in modes:
            for n in (small, large):
                runs = [run('IndicedeCorrecao', books, databases[n], server if mode == 'server' else None,
                            workbook='empty.xls', limit=max(timeout, 120)) for _ in range(3)]
                if not all(r[5] for r in runs):
                    sys.exit('run-growth-bench: a run of no rows failed: %s' % [r[4] for r in runs])
                baseline[(mode, n)] = (min(r[1] for r in runs), min(r[2] for r in runs), min(r[3] for r in runs))
                log('  start of a run, %-8s %7d properties: cpu %.3f s, wall %.3f s%s' % (
                    mode, n, baseline[(mode, n)][0], baseline[(mode, n)][1],
                    ', server cpu %.3f s' % baseline[(mode, n)][2] if mode == 'server' else ''))
        for routine in routines:
            for mode in modes:
                for n in (small, large):
                    where = server if mode == 'server' else None
                    result = run(routine, books, databases[n], where)
                    # A short run is run again and its least time kept: a
                    # tenth of a second of noise is a large part of it.
                    for _ in range(repeats - 1 if result[5] and result[2] < SHORT else 0):
                        again = run(routine, books, databases[n], where)
                        if again[5]:
                            result = result[:1] + tuple(min(a, b) for a, b in zip(result[1:4], again[1:4])) + \
                                result[4:]
                    results[(routine, mode, n)] = result
                    rows, cpu, wall, server_cpu, summary, ok = result
                    start = baseline[(mode, n)]
                    results[(routine, mode, n)] = (rows, max(cpu - start[0], 0.0), max(wall - start[1], 0.0),
                                                   max(server_cpu - start[2], 0.0), summary, ok)
                    log('  %-26s %-8s %7d properties: %s; cpu %.2f s, wall %.2f s%s' % (
                        routine, mode, n, summary, cpu, wall,
                        ', server cpu %.2f s' % server_cpu if mode == 'server' else ''))
    finally:
        stop_server(server)

    failed = []
    log('')
    log('Time per row over %d and %d properties (each run on a fresh copy of the seeded database).' % (small, large))
    if use_embedded:
        log('Embedded: the processor time (user + system) of the conversor process, engine included.')
    else:
        log('No embedded runs (GROWTH_EMBEDDED=0).')
    if server:
        log('Through the server (%s): wall time, since the client\'s processor time leaves the engine\'s work out;'
            % server['prefix'].rstrip(':'))
        log('the server process\'s processor time per row is shown beside it for information.')
    else:
        log(note)
    log('Each run less the start of a run of no rows at the same size and place (shown above); a ratio takes')
    log('a run\'s rows at %.2f s of processor time (%.2f s of wall time) at least, the noise of that start.'
        % (FLOOR[1], FLOOR[2]))
    log('A ratio (large / small) over %.1f is FAIL.' % LIMIT)
    log('')
    header = '%-26s %13s' % ('routine', 'rows')
    second = '%-26s %13s' % ('', 'small/large')
    if use_embedded:
        header += ' %11s %11s %7s' % ('cpu/row ms', 'cpu/row ms', 'ratio')
        second += ' %11s %11s %7s' % ('small', 'large', '')
    if server:
        header += ' | %11s %11s %7s %17s' % ('wall/row ms', 'wall/row ms', 'ratio', 'server cpu/row ms')
        second += ' | %11s %11s %7s %17s' % ('small', 'large', '', 'small / large')
    log(header)
    log(second)

    def per_row(result, index):
        rows, value = result[0], result[index]
        return value / max(rows, 1) * 1000.0

    def ratio_of(mode, index):
        a, b = results.get((routine, mode, small)), results.get((routine, mode, large))
        if not a[5] or not b[5]:
            return None, a, b
        # A run whose rows cost less than the noise of a run's start is
        # taken at that noise: its ratio says nothing beyond it.
        floor = FLOOR[index]
        return (max(b[index], floor) / max(b[0], 1)) / (max(a[index], floor) / max(a[0], 1)), a, b

    def cell(result, index):
        return '%11.3f' % per_row(result, index) if result[5] else '%11s' % ('> timeout' if 'timeout' in result[4]
                                                                             else 'error')

    for routine in routines:
        first_mode = 'embedded' if use_embedded else 'server'
        a, b = results[(routine, first_mode, small)], results[(routine, first_mode, large)]
        line = '%-26s %13s' % (routine, '%s/%s' % (a[0] if a[0] is not None else '-',
                                                   b[0] if b[0] is not None else '-'))
        bad = False
        if use_embedded:
            ratio, a, b = ratio_of('embedded', 1)
            bad = ratio is None or ratio > LIMIT
            line += ' %s %s %7s' % (cell(a, 1), cell(b, 1), '%.2f' % ratio if ratio is not None else '-')
        if server:
            sratio, sa, sb = ratio_of('server', 2)
            bad = bad or sratio is None or sratio > LIMIT
            server_cpu = ('%.3f / %.3f' % (per_row(sa, 3), per_row(sb, 3))) if sa[5] and sb[5] else '-'
            line += ' | %s %s %7s %17s' % (cell(sa, 2), cell(sb, 2), '%.2f' % sratio if sratio is not None else '-',
                                          server_cpu)
        if bad:
            failed.append(routine)
        log(line + ('  FAIL' if bad else ''))
    for (routine, mode, n), result in results.items():
        if not result[5]:
            log('%s %s over %d properties: %s' % (routine, mode, n, result[4]))
    log('')
    log('%d of %d routines over %.1f (or failed): %s' % (len(failed), len(routines), LIMIT, ' '.join(failed) or 'none'))
    return 1 if failed else 0


sys.exit(main())
