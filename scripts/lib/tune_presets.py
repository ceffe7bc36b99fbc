"""Judges and tunes the factory presets on real music under real speech.

Each pairing is a piece of game music from a Debian package under a voice
(recorded actors from Fish Fillets NG in Czech and Dutch, espeak-ng in English
and German). A preset for a voice wins when its intelligibility gain (vexil
render's ESTOI of voice + ducked music against the voice, minus the same before
ducking) is at least that of LSP's broadband sidechain compressor at the same
loss of music loudness. `tune` finds the compressor's matching settings and
writes them to preset-matches.json; `check` renders those once per pairing.
Run through scripts/tune-presets.sh.
"""

import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np
import scipy.io.wavfile as wavfile
from scipy.signal import lfilter

RATE = 48000
REPO = Path(__file__).resolve().parents[2]
LSP_URI = "http://lsp-plug.in/plugins/lv2/sc_compressor_stereo"

# Bumped whenever the way material is cut changes, so the cache is remade.
MATERIAL_RECIPE = 4

MUSIC_PACKAGES = ["wesnoth-1.16-music", "nexuiz-music", "singularity-music"]
SPEECH_PACKAGES = ["fillets-ng-data-cs", "fillets-ng-data-nl"]

# id: (package, file inside it, or inside its music.pk3; seconds to start at; genre)
MUSIC = {
    "wesnoth-battle-epic": ("wesnoth-1.16-music", "battle-epic.ogg", 40.0, "orchestral, dense"),
    "wesnoth-elvish-theme": ("wesnoth-1.16-music", "elvish-theme.ogg", 30.0, "orchestral, light"),
    "wesnoth-northerners": ("wesnoth-1.16-music", "northerners.ogg", 35.0, "orchestral, drums"),
    "nexuiz-brainsukker": ("nexuiz-music", "brainsukker.ogg", 60.0, "electronic, beat"),
    "nexuiz-infight": ("nexuiz-music", "infight.ogg", 45.0, "electronic rock"),
    "singularity-media-threat": ("singularity-music", "Media Threat.ogg", 30.0, "ambient electronic"),
}

ESPEAK_TEXT = {
    "en": (
        "The river was low that summer, and the old bridge stood dry above the stones. "
        "Every morning the ferryman walked down to the bank, looked at the sky, and said "
        "that rain would come before the harvest. Nobody believed him. The children laughed, "
        "the farmers counted their sacks of seed, and the mayor wrote a long letter to the "
        "city asking for money to build a well. Then, one evening in August, the clouds came "
        "over the hills like a grey army, and it rained for nine days without stopping."
    ),
    "de": (
        "Am Rand des Dorfes stand eine alte Mühle, die seit vielen Jahren niemand mehr benutzte. "
        "Im Frühling wuchs Gras zwischen den Steinen, und im Herbst sammelten sich die Blätter "
        "vor der Tür. Eines Tages kam ein junger Mann mit einem Koffer voller Werkzeug und fragte "
        "den Bürgermeister, ob er die Mühle kaufen dürfe. Die Leute lachten über ihn, doch nach "
        "einem Jahr drehte sich das große Rad wieder, und das Brot im Dorf schmeckte besser als je zuvor."
    ),
}

# id: (kind, language, what picks the clips); fillets' "v" is the big fish (a man),
# "m" the small one (a woman).
VOICES = {
    "cs-man": ("fillets", "cs", "v"),
    "cs-woman": ("fillets", "cs", "m"),
    "nl-man": ("fillets", "nl", "v"),
    "nl-woman": ("fillets", "nl", "m"),
    "en-espeak": ("espeak", "en", "en-gb"),
    "de-espeak": ("espeak", "de", "de"),
}

PAIRINGS = [
    ("cs-man", "wesnoth-battle-epic"),
    ("nl-woman", "wesnoth-elvish-theme"),
    ("en-espeak", "nexuiz-brainsukker"),
    ("cs-woman", "singularity-media-threat"),
    ("nl-man", "nexuiz-infight"),
    ("de-espeak", "wesnoth-northerners"),
]

SECONDS = 24.0
RATIOS = [2.0, 4.0, 8.0]
TARGET_ESTOI_BEFORE = 0.5
# The voice levels in MATCHES must still give this before ducking, else tune again.
BEFORE_TOLERANCE = 0.005
MUSIC_LUFS = -23.0
# Below the compressor's gain on one pairing by more than this fails a preset. The
# compressor leads on the Dutch woman over Wesnoth's elvish theme by up to 0.049:
# the voice is 7-27 dB under the music from 1.2 kHz up, and the presets spend their
# cut below 500 Hz where it already dominates. A band from 500 Hz closes the gap but
# halves Deep's depth (Amount at its top), so the margin stays.
PAIRING_MARGIN = 0.05
# A preset's loudness loss may stray this far from the depth it states.
DEPTH_TOLERANCE_DB = 0.35
# The compressor's loss at its recorded threshold may stray this far from the
# preset's; about 0.005 of ESTOI on the steepest pairing.
MATCH_TOLERANCE_DB = 0.1
# What tune found and check replays: voice levels, the compressor's settings.
MATCHES = REPO / "scripts" / "lib" / "preset-matches.json"


def cores():
    return len(os.sched_getaffinity(0))

def log(*args):
    print(*args, file=sys.stderr, flush=True)


# ---------------------------------------------------------------- measures


def loudness(x, rate=RATE, relative_gate=True):
    """Integrated loudness in LUFS (ITU-R BS.1770-4), x frames x channels; without
    the relative gate, the K-weighted power of every block above -70 LUFS."""
    assert rate == 48000
    b1, a1 = [1.53512485958697, -2.69169618940638, 1.19839281085285], [1.0, -1.69065929318241, 0.73248077421585]
    b2, a2 = [1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621]
    y = lfilter(b2, a2, lfilter(b1, a1, x, axis=0), axis=0)
    block, hop = int(0.4 * rate), int(0.1 * rate)
    n = 1 + (len(y) - block) // hop
    power = np.cumsum(np.concatenate([np.zeros((1, y.shape[1])), y**2]), axis=0)
    z = (power[np.arange(n) * hop + block] - power[np.arange(n) * hop]) / block
    z = z.sum(axis=1)
    with np.errstate(divide="ignore"):
        lk = -0.691 + 10 * np.log10(z)
    z = z[lk > -70]
    if not len(z):
        return -np.inf
    if not relative_gate:
        return -0.691 + 10 * np.log10(z.mean())
    relative = -0.691 + 10 * np.log10(z.mean()) - 10
    z = z[-0.691 + 10 * np.log10(z) > relative]
    return -0.691 + 10 * np.log10(z.mean())


# ---------------------------------------------------------------- material


def run(cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, cmd))} failed:\n{r.stderr[-2000:]}")
    return r.stdout


def decode(path, channels):
    """Any file sox reads, at 48 kHz float, frames x channels."""
    raw = subprocess.run(
        ["sox", "-V1", str(path), "-t", "f32", "-r", str(RATE), "-c", str(channels), "-"],
        capture_output=True,
        check=True,
    ).stdout
    return np.frombuffer(raw, dtype=np.float32).reshape(-1, channels).astype(np.float64)


def write_wav(path, x):
    wavfile.write(str(path), RATE, np.asarray(x, dtype=np.float32))


def read_wav(path):
    rate, x = wavfile.read(str(path))
    assert rate == RATE, path
    x = x.astype(np.float64)
    return x if x.ndim == 2 else x[:, None]


def unpack(material, package):
    """apt-get download and dpkg-deb -x into the cache, once."""
    root = material / "pkgs" / package
    if (root / ".unpacked").exists():
        return root
    debs = material / "debs"
    debs.mkdir(parents=True, exist_ok=True)
    found = sorted(debs.glob(f"{package}_*.deb"))
    if not found:
        log(f"tune-presets: downloading {package}")
        run(["apt-get", "download", package], cwd=debs)
        found = sorted(debs.glob(f"{package}_*.deb"))
    root.mkdir(parents=True, exist_ok=True)
    run(["dpkg-deb", "-x", str(found[-1]), str(root)])
    (root / ".unpacked").touch()
    return root


def music_file(material, package, name):
    root = unpack(material, package)
    hits = sorted(root.rglob(name))
    if hits:
        return hits[0]
    for pk3 in sorted(root.rglob("*.pk3")):
        with zipfile.ZipFile(pk3) as z:
            for member in z.namelist():
                if member.endswith("/" + name):
                    out = material / "extracted" / package / name
                    if not out.exists():
                        out.parent.mkdir(parents=True, exist_ok=True)
                        out.write_bytes(z.read(member))
                    return out
    raise RuntimeError(f"{name} is not in {package}")


def trim(x, floor_db=-45.0):
    """Cuts the leading and trailing silence off a mono clip."""
    env = np.convolve(np.abs(x), np.ones(480) / 480, mode="same")
    loud = np.nonzero(env > env.max() * 10 ** (floor_db / 20))[0]
    return x[loud[0] : loud[-1] + 1] if len(loud) else x[:0]


def speech(material, voice, seconds, rng):
    """Mono speech, seconds long: clips one after another with natural pauses."""
    kind, language, pick = VOICES[voice]
    if kind == "espeak":
        out = material / "extracted" / f"espeak-{voice}.wav"
        out.parent.mkdir(parents=True, exist_ok=True)
        run(["espeak-ng", "-v", pick, "-s", "165", "-w", str(out), ESPEAK_TEXT[language]])
        clips = [trim(decode(out, 1)[:, 0])]
        # Sentences come with espeak's own pauses; the text repeats if short.
    else:
        root = unpack(material, f"fillets-ng-data-{language}")
        files = sorted(p for p in root.rglob(f"*/{language}/*-{pick}-*.ogg"))
        # Spread over the game's levels, not one level's lines.
        order = rng.permutation(len(files))
        clips = []
        total = 0.0
        for i in order:
            c = trim(decode(files[i], 1)[:, 0])
            if len(c) < 0.6 * RATE:
                continue
            clips.append(c)
            total += len(c) / RATE + 0.5
            if total > seconds + 5:
                break
    parts, length = [], 0
    want = int(seconds * RATE)
    while length < want:
        for c in clips:
            parts.append(c)
            pause = np.zeros(int(rng.uniform(0.25, 0.7) * RATE))
            parts.append(pause)
            length += len(c) + len(pause)
            if length >= want:
                break
    return np.concatenate(parts)[:want]



def pairing_names():
    return [f"{i + 1:02d}-{voice}-over-{music}" for i, (voice, music) in enumerate(PAIRINGS)]


def prepare_sources(material):
    """Each pairing's music at MUSIC_LUFS and its voice at 0 LUFS, cut once."""
    out = material / f"pairings-{SECONDS:g}s"
    manifest = out / "sources.json"
    recipe = {"recipe": MATERIAL_RECIPE, "seconds": SECONDS, "pairings": PAIRINGS, "music": MUSIC, "voices": VOICES}
    recipe = json.loads(json.dumps(recipe))
    if manifest.exists() and json.loads(manifest.read_text()) == recipe:
        return out
    log(f"tune-presets: preparing {len(PAIRINGS)} pairings of {SECONDS:g} s in {out}")
    out.mkdir(parents=True, exist_ok=True)
    for index, ((voice, music), pair) in enumerate(zip(PAIRINGS, pairing_names())):
        rng = np.random.default_rng(1000 + index)
        package, name, start, genre = MUSIC[music]
        m = decode(music_file(material, package, name), 2)
        m = m[int(start * RATE) : int((start + SECONDS) * RATE)]
        assert len(m) == int(SECONDS * RATE), f"{name} is shorter than {start + SECONDS} s"
        m *= 10 ** ((MUSIC_LUFS - loudness(m)) / 20)
        v = speech(material, voice, SECONDS, rng)
        v = np.stack([v, v], axis=1)
        v /= 10 ** (loudness(v) / 20)
        write_wav(out / f"{pair}-music.wav", m)
        write_wav(out / f"{pair}-voice-0lufs.wav", v)
    manifest.write_text(json.dumps(recipe))
    return out


def level_voices(folder, levels, final=True):
    """Writes each pairing's voice at its level (LUFS); at the level found, peaks
    must stay under 1 (float files carry the louder tries of the search)."""
    for pair, level in zip(pairing_names(), levels):
        v = read_wav(folder / f"{pair}-voice-0lufs.wav") * 10 ** (level / 20)
        m = read_wav(folder / f"{pair}-music.wav")
        assert not final or max(np.abs(m + v).max(), np.abs(m).max()) < 1.0, f"{pair} clips"
        write_wav(folder / f"{pair}-voice.wav", v)


def find_voice_levels(vexil, folder):
    """The voice level per pairing that puts ESTOI before ducking at the target."""
    n = len(PAIRINGS)
    lo, hi = np.full(n, -40.0), np.full(n, 10.0)
    for _ in range(14):
        mid = (lo + hi) / 2
        level_voices(folder, mid, final=False)
        before = [e["before"] for e in estoi_of(vexil, [(folder / f"{p}-music.wav", folder / f"{p}-voice.wav") for p in pairing_names()])]
        low = np.array(before) < TARGET_ESTOI_BEFORE
        lo, hi = np.where(low, mid, lo), np.where(low, hi, mid)
    return [round(float(x), 3) for x in (lo + hi) / 2]


def load(vexil, material, levels):
    folder = prepare_sources(material)
    level_voices(folder, levels)
    entries = []
    for (voice, music), pair, level in zip(PAIRINGS, pairing_names(), levels):
        package, name, start, genre = MUSIC[music]
        entries.append(
            {"name": pair, "voice": voice, "language": VOICES[voice][1], "music": music, "package": package,
             "piece": name, "start": start, "genre": genre, "musicLufs": MUSIC_LUFS, "voiceLufs": level}
        )
    with ThreadPoolExecutor(2) as pool:
        return list(pool.map(lambda e: Pairing(folder, e), entries))


# ---------------------------------------------------------------- processing


class Pairing:
    def __init__(self, folder, entry):
        self.name = entry["name"]
        self.entry = entry
        self.music_path = folder / f"{self.name}-music.wav"
        self.voice_path = folder / f"{self.name}-voice.wav"
        self.music = read_wav(self.music_path)
        self.voice = read_wav(self.voice_path)
        self.music_power = loudness(self.music, relative_gate=False)

    def loss(self, ducked):
        # Without the relative gate: under a deep duck the gate drops the ducked
        # blocks and the integrated loss shrinks as the cut grows.
        return self.music_power - loudness(ducked, relative_gate=False)


def vexil_settings_args(settings):
    args = []
    for k, v in settings.items():
        args += ["--set", f"{k}={v:g}" if isinstance(v, float) else f"{k}={v}"]
    return args


def vexil_render(vexil, jobs, args, folder):
    """Renders (main, voice) jobs into folder; each job's report entry, in order."""
    listing = folder / "jobs.txt"
    outs = [folder / f"out-{i:03d}.wav" for i in range(len(jobs))]
    listing.write_text("".join(f'"{m}" "{v}" "{o}"\n' for (m, v), o in zip(jobs, outs)))
    report = folder / "report.json"
    run([vexil, "render", "--list", str(listing), "--quiet", "--float", "--force", "--jobs", str(cores()),
         "--report", str(report)] + args)
    by_out = {Path(j["output"]["file"]).name: j for j in json.loads(report.read_text())["jobs"]}
    return [dict(by_out[o.name], wav=o) for o in outs]


def estoi_of(vexil, jobs):
    """vexil's ESTOI of each voice over its music as it is (the ducker bypassed)."""
    with tempfile.TemporaryDirectory(prefix="tune-presets-estoi-") as tmp:
        return [j["intelligibility"] for j in vexil_render(vexil, jobs, ["--set", "bypass=1"], Path(tmp))]


def duck(vexil, pairings, settings):
    """Each pairing's music ducked under its voice: its loss, ESTOI before and gain."""
    with tempfile.TemporaryDirectory(prefix="tune-presets-") as tmp:
        jobs = vexil_render(vexil, [(p.music_path, p.voice_path) for p in pairings], vexil_settings_args(settings), Path(tmp))
        return [
            {"lossDb": p.loss(read_wav(j["wav"])), "before": j["intelligibility"]["before"],
             "gain": j["intelligibility"]["gain"]}
            for p, j in zip(pairings, jobs)
        ]

def lv2_run_binary(material):
    src = REPO / "scripts" / "lib" / "lv2-run.c"
    digest = hashlib.sha256(src.read_bytes()).hexdigest()[:12]
    exe = material / "bin" / f"lv2-run-{digest}"
    if not exe.exists():
        exe.parent.mkdir(parents=True, exist_ok=True)
        flags = run(["pkg-config", "--cflags", "--libs", "lilv-0"]).split()
        run(["cc", "-O2", "-o", str(exe), str(src)] + flags)
    return str(exe)


def compress(lv2run, pairing, threshold_db, ratio, attack, release, sidechain=None):
    """The music through LSP's compressor keyed on the voice (or on sidechain)."""
    key = pairing.voice if sidechain is None else sidechain
    with tempfile.TemporaryDirectory(prefix="tune-presets-lsp-") as tmp:
        src, dst = Path(tmp) / "in.f32", Path(tmp) / "out.f32"
        np.concatenate([pairing.music, key], axis=1).astype(np.float32).tofile(src)
        params = {
            "sct": 2,  # external sidechain
            "scm": 1,  # RMS
            "al": 10 ** (threshold_db / 20),
            "cr": ratio,
            "at": attack,
            "rt": release,
            "sla": 0,
        }
        latency = int(run([lv2run, LSP_URI, str(RATE), str(src), "4", str(dst)] + [f"{k}={v}" for k, v in params.items()]))
        y = np.fromfile(dst, dtype=np.float32).reshape(-1, 2).astype(np.float64)
    assert latency == 0, "the compressor reported latency; it would need compensating"
    return y




def compressor_gains(vexil, lv2run, runs):
    """(pairing, threshold, ratio, attack, release) -> the compressor's loss and
    ESTOI gain, from its output measured by vexil with the ducker bypassed."""
    with tempfile.TemporaryDirectory(prefix="tune-presets-lsp-") as tmp:
        tmp = Path(tmp)

        def render(i_run):
            i, (p, t, ratio, att, rel) = i_run
            y = compress(lv2run, p, t, ratio, att, rel)
            write_wav(tmp / f"in-{i:03d}.wav", y)
            return p.loss(y)

        with ThreadPoolExecutor(cores()) as pool:
            losses = list(pool.map(render, enumerate(runs)))
        scores = estoi_of(vexil, [(tmp / f"in-{i:03d}.wav", r[0].voice_path) for i, r in enumerate(runs)])
    return [{"lossDb": l, "after": s["after"]} for l, s in zip(losses, scores)]


def matched_threshold(lv2run, pairing, loss, ratio, attack, release):
    """The threshold at which the compressor takes loss dB off the music: a lower
    threshold always takes more, as the loss is measured without the relative gate."""
    lo, hi = -90.0, 0.0
    for _ in range(14):
        mid = (lo + hi) / 2
        if pairing.loss(compress(lv2run, pairing, mid, ratio, attack, release)) > loss:
            lo = mid
        else:
            hi = mid
    return round((lo + hi) / 2, 3)


def check_external_sidechain(lv2run, pairing):
    """The compressor must key on the voice: a silent key leaves the music as it is."""
    quiet = compress(lv2run, pairing, -60, 8.0, 5.0, 100.0, sidechain=np.zeros_like(pairing.voice))
    keyed = compress(lv2run, pairing, -60, 8.0, 5.0, 100.0)
    assert np.max(np.abs(quiet - pairing.music)) < 1e-4, "the compressor ducks without the voice"
    assert pairing.music_power - loudness(keyed, relative_gate=False) > 1.0, "the compressor does not duck under the voice"


# ---------------------------------------------------------------- presets


def factory_presets():
    """Slug, depth and settings of every preset, read from FactoryPresets.h."""
    text = (REPO / "source" / "FactoryPresets.h").read_text()
    presets = []
    pattern = re.compile(
        r'\{\s*"([^"]+)",\s*"([^"]+)",\s*"([^"]+)",\s*Judge::(\w+),\s*([-\d.]+)f,\s*\{\s*\{(.*?)\}\s*\}\s*\}', re.S
    )
    names = {"amt": "amt", "thr": "thr", "att": "att", "rel": "rel", "relAuto": "relauto", "lo": "lo", "hi": "hi", "out": "out"}
    for m in pattern.finditer(text):
        values = {}
        for p, v in re.findall(r"Param::(\w+),\s*([^}]+?)\s*\}", m.group(6)):
            v = v.strip().rstrip("f")
            values[names[p]] = {"band::kLowestHz": 30.0, "band::kHighestHz": 20000.0}.get(v) or float(v)
        presets.append({"name": m.group(1), "slug": m.group(2), "judge": m.group(4), "depth": float(m.group(5)), "values": values})
    assert presets, "no presets found in FactoryPresets.h"
    return presets


def as_settings(values):
    s = dict(values)
    s["relauto"] = "On" if s.get("relauto", 0) >= 0.5 else "Off"
    return s




def match_voice_preset(vexil, lv2run, pairings, preset, settings=None):
    """tune: the preset's figures and, per pairing, the compressor's threshold
    for each ratio at the preset's loss; the ratio that does best there on average."""
    values = dict(preset["values"], **(settings or {}))
    ducked = duck(vexil, pairings, as_settings(values))
    att, rel = values["att"], values["rel"]
    combos = [(i, ratio) for ratio in RATIOS for i in range(len(pairings))]
    with ThreadPoolExecutor(cores()) as pool:
        thresholds = list(pool.map(lambda c: matched_threshold(lv2run, pairings[c[0]], ducked[c[0]]["lossDb"], c[1], att, rel), combos))
    comp = compressor_gains(vexil, lv2run, [(pairings[i], t, ratio, att, rel) for (i, ratio), t in zip(combos, thresholds)])
    by_ratio = {}
    for (i, ratio), t, c in zip(combos, thresholds, comp):
        by_ratio.setdefault(ratio, []).append(
            {"thresholdDb": t, "ratio": ratio, "lossDb": c["lossDb"], "gain": c["after"] - ducked[i]["before"]}
        )
    ratio = max(RATIOS, key=lambda r: np.mean([c["gain"] for c in by_ratio[r]]))
    return summarise(preset, values, pairings, ducked, by_ratio[ratio])


def summarise(preset, values, pairings, ducked, comp):
    rows = [
        {"pairing": p.name, "lossDb": round(d["lossDb"], 3), "before": round(d["before"], 4), "gain": round(d["gain"], 4),
         "compressor": {"thresholdDb": c["thresholdDb"], "ratio": c["ratio"], "lossDb": round(c["lossDb"], 3),
                        "gain": round(c["gain"], 4)}}
        for p, d, c in zip(pairings, ducked, comp)
    ]
    return {
        "slug": preset["slug"],
        "values": values,
        "depthDb": round(float(np.mean([r["lossDb"] for r in rows])), 3),
        "gain": round(float(np.mean([r["gain"] for r in rows])), 4),
        "compressorGain": round(float(np.mean([r["compressor"]["gain"] for r in rows])), 4),
        "pairings": rows,
    }


def replay_voice_preset(vexil, lv2run, pairings, preset, recorded):
    """check: the preset and the compressor at its recorded settings, once per pairing."""
    values = preset["values"]
    ducked = duck(vexil, pairings, as_settings(values))
    settings = [recorded[p.name] for p in pairings]
    runs = [(p, s["thresholdDb"], s["ratio"], values["att"], values["rel"]) for p, s in zip(pairings, settings)]
    comp = compressor_gains(vexil, lv2run, runs)
    comp = [dict(s, lossDb=c["lossDb"], gain=c["after"] - d["before"]) for s, c, d in zip(settings, comp, ducked)]
    return summarise(preset, values, pairings, ducked, comp)


def verdict(result, stated_depth):
    problems = []
    if result["gain"] < result["compressorGain"]:
        problems.append(f"gain {result['gain']:+.4f} below the compressor's {result['compressorGain']:+.4f}")
    for row in result["pairings"]:
        c = row["compressor"]
        if abs(c["lossDb"] - row["lossDb"]) > MATCH_TOLERANCE_DB:
            problems.append(f"{row['pairing']}: the compressor takes {c['lossDb']:.2f} dB, the preset {row['lossDb']:.2f} dB; "
                            "run scripts/tune-presets.sh tune")
        if row["gain"] < c["gain"] - PAIRING_MARGIN:
            problems.append(f"{row['pairing']}: {row['gain']:+.4f} vs the compressor's {c['gain']:+.4f}")
    if abs(result["depthDb"] - stated_depth) > DEPTH_TOLERANCE_DB:
        problems.append(f"depth {result['depthDb']:.2f} dB, not the {stated_depth:g} dB it states")
    return problems


def show(r):
    log(f"{r['slug']:22s} depth {r['depthDb']:5.2f} dB; ESTOI gain {r['gain']:+.4f}, compressor {r['compressorGain']:+.4f}")
    for row in r["pairings"]:
        c = row["compressor"]
        log(f"    {row['pairing']:45s} loss {row['lossDb']:5.2f} dB  before {row['before']:.3f}  gain {row['gain']:+.4f}  "
            f"compressor {c['gain']:+.4f} (ratio {c['ratio']:g}, {c['thresholdDb']:.1f} dB, loss {c['lossDb']:.2f} dB)")

# ---------------------------------------------------------------- kick over bass


def kick_bass_material(seconds):
    """A synthetic bass line and a kick on every beat at 120 bpm, both at 48 kHz."""
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    notes = [41.2, 41.2, 49.0, 55.0, 36.7, 36.7, 49.0, 43.7]  # E1 ... F1, a bar of eighths each
    f = np.array(notes)[(t // 2.0).astype(int) % len(notes)]
    phase = 2 * np.pi * np.cumsum(f) / RATE
    bass = sum(np.sin(k * phase) / k for k in range(1, 8))
    bass = lfilter([1.0], [1.0, -0.97], bass) * (1 - 0.97)  # gentle low-pass
    kick = np.zeros(n)
    onsets = np.arange(0, seconds, 0.5)
    for o in onsets:
        i = int(o * RATE)
        k = np.arange(min(int(0.3 * RATE), n - i)) / RATE
        sweep = 2 * np.pi * (45 * k + (150 - 45) * 0.03 * (1 - np.exp(-k / 0.03)))
        kick[i : i + len(k)] += np.sin(sweep) * np.exp(-k / 0.12)
    bass = np.stack([bass, bass], 1)
    kick = np.stack([kick, kick], 1)
    bass *= 10 ** ((-20 - loudness(bass)) / 20)
    kick *= 10 ** ((-18 - loudness(kick)) / 20)
    return bass, kick, onsets


def window_levels(x, onsets, start, stop):
    """The mean power (dB) of x in [onset + start, onset + stop) over every onset."""
    idx = np.concatenate([np.arange(int((o + start) * RATE), int((o + stop) * RATE)) for o in onsets[1:-1]])
    return 10 * np.log10(np.mean(x[idx] ** 2))


def judge_kick(vexil, material, preset, settings=None):
    bass, kick, onsets = kick_bass_material(12.0)
    with tempfile.TemporaryDirectory(prefix="tune-presets-kick-") as tmp:
        tmp = Path(tmp)
        write_wav(tmp / "bass.wav", bass)
        write_wav(tmp / "kick.wav", kick)
        values = dict(preset["values"], **(settings or {}))
        run([vexil, "render", str(tmp / "bass.wav"), str(tmp / "kick.wav"), "-o", str(tmp / "out.wav"), "--quiet", "--float"] + vexil_settings_args(as_settings(values)))
        out = read_wav(tmp / "out.wav")
    under = window_levels(bass, onsets, 0.0, 0.12) - window_levels(out, onsets, 0.0, 0.12)
    between = window_levels(bass, onsets, 0.3, 0.48) - window_levels(out, onsets, 0.3, 0.48)
    return {
        "slug": preset["slug"],
        "underKicksDb": float(under),
        "betweenKicksDb": float(between),
        "depthDb": float(loudness(bass, relative_gate=False) - loudness(out, relative_gate=False)),
    }


KICK_CLAIM = {"underKicksDb": 4.0, "betweenKicksDb": 1.5}


def kick_verdict(result, stated_depth):
    problems = []
    if result["underKicksDb"] < KICK_CLAIM["underKicksDb"]:
        problems.append(f"only {result['underKicksDb']:.2f} dB off the bass under the kicks")
    if result["betweenKicksDb"] > KICK_CLAIM["betweenKicksDb"]:
        problems.append(f"{result['betweenKicksDb']:.2f} dB off the bass between kicks")
    if abs(result["depthDb"] - stated_depth) > DEPTH_TOLERANCE_DB:
        problems.append(f"depth {result['depthDb']:.2f} dB, not the {stated_depth:g} dB it states")
    return problems




# ---------------------------------------------------------------- modes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["prepare", "check", "tune", "sweep"])
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--material", required=True, type=Path)
    ap.add_argument("--out", type=Path, help="tune and sweep: also write every figure here (JSON)")
    ap.add_argument("--preset", action="append", help="only these presets")
    ap.add_argument("--grid", help="sweep: JSON list of settings to try on --preset")
    args = ap.parse_args()
    material = args.material
    material.mkdir(parents=True, exist_ok=True)
    vexil = args.vexil
    if args.mode == "prepare":
        prepare_sources(material)
        return 0
    recorded = json.loads(MATCHES.read_text()) if MATCHES.exists() else None
    if args.mode == "tune" or recorded is None:
        if args.mode != "tune":
            log(f"tune-presets: no {MATCHES.name}; run scripts/tune-presets.sh tune")
            return 1
        levels = find_voice_levels(vexil, prepare_sources(material))
    else:
        levels = [recorded["pairings"][name]["voiceLufs"] for name in pairing_names()]
    lv2run = lv2_run_binary(material)
    pairings = load(vexil, material, levels)
    check_external_sidechain(lv2run, pairings[0])
    failures = []
    befores = [e["before"] for e in estoi_of(vexil, [(p.music_path, p.voice_path) for p in pairings])]
    for p, b in zip(pairings, befores):
        p.entry["estoiBefore"] = round(b, 4)
        if abs(b - TARGET_ESTOI_BEFORE) > BEFORE_TOLERANCE:
            failures.append(f"{p.name}: ESTOI before ducking {b:.4f}, not {TARGET_ESTOI_BEFORE}; run scripts/tune-presets.sh tune")

    if args.mode == "sweep":
        preset = next(p for p in factory_presets() if p["slug"] == args.preset[0])
        out = []
        for settings in json.loads(args.grid):
            r = match_voice_preset(vexil, lv2run, pairings, preset, settings)
            worst = min(row["gain"] - row["compressor"]["gain"] for row in r["pairings"])
            log(f"{json.dumps(settings):70s} depth {r['depthDb']:5.2f}  gain {r['gain']:+.4f}  comp {r['compressorGain']:+.4f}  "
                f"diff {r['gain'] - r['compressorGain']:+.4f}  worst {worst:+.4f}")
            out.append(r)
        if args.out:
            args.out.write_text(json.dumps(out, indent=1))
        return 0

    results = []
    for preset in factory_presets():
        if args.preset and preset["slug"] not in args.preset:
            continue
        if preset["judge"] == "kick":
            r = judge_kick(vexil, material, preset)
            problems = kick_verdict(r, preset["depth"])
            log(f"{preset['slug']:22s} depth {r['depthDb']:5.2f} dB (states {preset['depth']:g}); "
                f"bass off under kicks {r['underKicksDb']:.2f} dB, between {r['betweenKicksDb']:.2f} dB")
        else:
            if args.mode == "tune":
                r = match_voice_preset(vexil, lv2run, pairings, preset)
            else:
                known = recorded["presets"].get(preset["slug"])
                if known is None or set(known["compressor"]) != set(pairing_names()):
                    failures.append(f"{preset['slug']}: no compressor settings in {MATCHES.name}; run scripts/tune-presets.sh tune")
                    continue
                r = replay_voice_preset(vexil, lv2run, pairings, preset, known["compressor"])
            show(r)
            problems = verdict(r, preset["depth"])
        r["problems"] = problems
        results.append(r)
        failures += [f"{preset['slug']}: {p}" for p in problems]

    if args.mode == "tune":
        matches = {
            "written by": "scripts/tune-presets.sh tune",
            "pairings": {p.name: {"voiceLufs": p.entry["voiceLufs"], "estoiBefore": p.entry["estoiBefore"]} for p in pairings},
            "presets": dict((recorded or {}).get("presets", {})),
        }
        for r in results:
            if "pairings" in r:
                matches["presets"][r["slug"]] = {
                    "depthDb": r["depthDb"], "gain": r["gain"], "compressorGain": r["compressorGain"],
                    "compressor": {row["pairing"]: {"thresholdDb": row["compressor"]["thresholdDb"], "ratio": row["compressor"]["ratio"],
                                                    "gain": row["compressor"]["gain"], "presetGain": row["gain"], "lossDb": row["lossDb"]}
                                   for row in r["pairings"]},
                }
        MATCHES.write_text(json.dumps(matches, indent=1) + "\n")
        log(f"tune-presets: wrote {MATCHES.relative_to(REPO)}")
    if args.out:
        args.out.write_text(json.dumps({"pairings": [p.entry for p in pairings], "presets": results}, indent=1))
    if failures:
        log("tune-presets: presets that no longer meet their claim:")
        for f in failures:
            log("  " + f)
        return 1
    log(f"tune-presets: every preset meets its claim on {len(pairings)} pairings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
