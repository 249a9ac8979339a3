# Splits two heaptrack stacks files (live bytes at the end of the process) by part:
# run.sh makes them. Library frames without symbols are named through the same process's
# smaps. Usage: split.py <ours.folded> <ours.smaps> <yardstick.folded> <yardstick.smaps>
import sys, re, bisect, collections
def ranges(smaps):
    r=[]
    for line in open(smaps):
        m=re.match(r'^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(\S*)',line)
        if m and m.group(3).startswith('/'):
            r.append((int(m.group(1),16),int(m.group(2),16),m.group(3).split('/')[-1]))
    r.sort(); return r
def libof(r,starts,a):
    i=bisect.bisect_right(starts,a)-1
    if i>=0 and r[i][0]<=a<r[i][1]: return r[i][2]
    return '?'
def classify(frames, libs):
    s=';'.join(frames)
    leafnamed=[f for f in frames if not f.startswith('0x')]
    q=leafnamed[-1] if leafnamed else ''
    leaflib=libs[-1]
    gl=any(l.startswith(('swrast','libgallium','libLLVM','libGLX_mesa','libglapi','libEGL_mesa','libxcb','libdrm')) for l in libs)
    if 'ImageStore' in s and 'QImageReader::read' in s: return 'pictures: decode in flight'
    if 'ImageStore' in s: return 'pictures: in the store'
    if 'DistanceFieldGlyphCache' in s or 'QDistanceField' in s: return 'glyph caches (distance field)'
    if 'QRhiResourceUpdateBatch::QRhiResourceUpdateBatch' in s or 'nextResourceUpdateBatch' in s: return 'RHI update batches'
    if gl:
        if any(l.startswith('libLLVM') for l in libs): return 'Mesa: LLVM (shader code, JIT)'
        for key,name in (('commitTextureOperations','Mesa: textures'),('QRhiGles2::create','Mesa: create'),
                         ('createRhi','Mesa: context'),('makeCurrent','Mesa: context'),('endFrame','Mesa: at swap/endFrame'),
                         ('Texture','Mesa: textures'),('Pipeline','Mesa: pipelines/shaders'),('Shader','Mesa: pipelines/shaders'),
                         ('Buffer','Mesa: buffers')):
            if key in s: return name
        return 'Mesa: other ('+(q.split('(')[0][-50:])+')'
    if 'QSGBatchRenderer' in s or 'QRhiBuffer' in s or 'QRhiGles2' in s or 'QRhi' in s: return 'Qt renderer (batch renderer, RHI buffers)'
    if 'QSsl' in s or any(l.startswith(('libssl','libcrypto')) for l in libs): return 'TLS'
    if 'QFont' in s or 'FreeType' in s or 'HarfBuzz' in s or 'hb_' in s or any(l.startswith(('libfreetype','libfontconfig','libharfbuzz')) for l in libs): return 'fonts (shaping, engines, fontconfig)'
    if 'QSG' in s and 'Texture' in s: return 'Qt: scene graph textures (CPU side)'
    if 'QV4' in s or 'QQml' in s or 'QJS' in s: return 'QML engine'
    if 'QQuick' in s or 'QSG' in s: return 'Qt Quick items / scene graph'
    if 'QImage' in s or 'QPixmap' in s or 'QPainter' in s: return 'pictures and painting outside the store (QImage, QPixmap)'
    if any(l.startswith(('libicu',)) for l in libs): return 'ICU'
    if any(l.startswith(('libglib','libgio','libsecret','libdbus','libqt6keychain')) for l in libs): return 'glib/gio/dbus/secret'
    if any(l.startswith('libQt6Network') for l in libs) or 'QNetwork' in s or 'Http' in s: return 'Qt Network'
    return 'other: '+leaflib
def split(folded, smaps):
    r=ranges(smaps); starts=[x[0] for x in r]
    c=collections.Counter(); ex={}
    for line in open(folded):
        line=line.rstrip('\n')
        i=line.rfind(' ')
        cost=int(line[i+1:]); frames=[x for x in line[:i].split(";") if x.strip()]
        libs=[libof(r,starts,int(f.split()[0],16)) if f.startswith('0x') else 'named' for f in frames]
        k=classify(frames,libs); c[k]+=cost
    return c
a=split(sys.argv[1],sys.argv[2]); b=split(sys.argv[3],sys.argv[4])
print('%-50s %9s %9s %9s'%('part (MB live at the moment)','ours','plain','gap'))
for k in sorted(set(a)|set(b), key=lambda k:-(a[k]-b[k])):
    if abs(a[k])+abs(b[k])<0.2e6: continue
    print('%-50s %9.1f %9.1f %+9.1f'%(k,a[k]/1e6,b[k]/1e6,(a[k]-b[k])/1e6))
print('%-50s %9.1f %9.1f %+9.1f'%('total',sum(a.values())/1e6,sum(b.values())/1e6,(sum(a.values())-sum(b.values()))/1e6))
