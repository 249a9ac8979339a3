#!/usr/bin/env python3
# Summarises a QSG_RENDERER_DEBUG=render,build log (see batches.sh).
import collections, re, sys

lines = open(sys.argv[1], errors='replace').read().split('\n')
last = max(i for i, l in enumerate(lines) if l.startswith('Rendering:'))
print('last frame:', lines[last + 1].strip(), lines[last + 2].strip())

# The batch lists printed by the last full rebuild.
full = max(i for i, l in enumerate(lines) if '"rebuild: full"' in l)
batch = re.compile(r' - Batch\s+\d+ \S+.*root: (\S+)')
element = re.compile(r'   - element: .*node: GeometryNode\( \S+ (\w+) #V: (\d+) .*materialtype= (\S+) \)')
for title in ('Opaque Batches:', 'Alpha Batches:'):
    start = next(i for i in range(full, len(lines)) if lines[i] == title)
    batches = []
    for l in lines[start + 1:]:
        if m := batch.match(l):
            batches.append({'root': m.group(1), 'nodes': []})
        elif m := element.match(l):
            batches[-1]['nodes'].append(m.group(3))
        else:
            break
    print('\n%s %d batches, %d nodes (last full rebuild)' % (title[:-1], len(batches), sum(len(b['nodes']) for b in batches)))
    for key, name in ((lambda b: b['nodes'][0], 'material type'), (lambda b: b['root'], 'batch root')):
        table = collections.defaultdict(lambda: [0, 0, 0])
        for b in batches:
            t = table[key(b)]
            t[0] += 1; t[1] += len(b['nodes']); t[2] += len(b['nodes']) == 1
        print('  %-20s %8s %8s %8s' % (name, 'batches', 'nodes', 'single'))
        for k, t in sorted(table.items(), key=lambda kv: -kv[1][0]):
            print('  %-20s %8d %8d %8d' % (k, *t))
