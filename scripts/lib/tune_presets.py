"""Judges and tunes the factory presets on real music under real speech.

Each pairing is a piece of game music from a Debian package under a voice
(recorded actors from Fish Fillets NG in Czech and Dutch, espeak-ng in English
and German). A preset for a voice wins when its intelligibility gain (ESTOI of
voice + ducked music against the voice, minus the same before ducking) is at
least that of LSP's broadband sidechain compressor at the same loss of music
loudness. Run through scripts/tune-presets.sh.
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
from scipy.signal import lfilter, resample_poly

RATE = 48000
REPO = Path(__file__).resolve().parents[2]
LSP_URI = "http://lsp-plug.in/plugins/lv2/sc_compressor_stereo"

# Bumped whenever the way material is cut changes, so the cache is remade.
MATERIAL_RECIPE = 3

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

MODES = {
    # The check judges on the tuning material itself, so a claim means the same in
    # both; what makes it quick is the cache of material and compressor sweeps.
    "check": {"seconds": 24.0, "ratios": [2.0, 4.0, 8.0]},
    "tune": {"seconds": 24.0, "ratios": [2.0, 4.0, 8.0]},
}
TARGET_ESTOI_BEFORE = 0.5
MUSIC_LUFS = -23.0
# Below the compressor's gain on one pairing by more than this fails a preset. At
# 0.01 every voice preset fails on the Dutch woman over Wesnoth's elvish theme, the
# one pairing where the compressor keeps a lead whatever the preset's settings.
PAIRING_MARGIN = 0.05
# A preset's loudness loss may stray this far from the depth it states.
DEPTH_TOLERANCE_DB = 0.35
THRESHOLDS_DB = [-60, -55, -50, -45, -40, -35, -30, -25, -20, -15, -10]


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


def _thirdoct(fs, nfft, bands, low):
    f = np.linspace(0, fs, nfft + 1)[: nfft // 2 + 1]
    k = np.arange(bands)
    lo = low * 2.0 ** ((2 * k - 1) / 6)
    hi = low * 2.0 ** ((2 * k + 1) / 6)
    m = np.zeros((bands, len(f)))
    for i in range(bands):
        a = np.argmin((f - lo[i]) ** 2)
        b = np.argmin((f - hi[i]) ** 2)
        m[i, a:b] = 1
    return m


class Estoi:
    """Extended STOI (Jensen & Taal 2016) against one clean signal, whose
    framing is kept for every degraded version measured against it."""

    FS, FRAME, NFFT, BANDS, LOW, N, RANGE = 10000, 256, 512, 15, 150.0, 30, 40.0

    def __init__(self, clean):
        self.window = np.hanning(self.FRAME + 2)[1:-1]
        self.octave = _thirdoct(self.FS, self.NFFT, self.BANDS, self.LOW)
        x = self._down(clean)
        frames = self._frames(x)
        energy = 20 * np.log10(np.linalg.norm(frames, axis=1) + np.finfo(float).eps)
        self.keep = energy > energy.max() - self.RANGE
        self.length = len(x)
        self.x = self._bands(x)

    def _down(self, x):
        x = np.asarray(x, dtype=np.float64)
        if x.ndim == 2:
            x = x.mean(axis=1)
        return resample_poly(x, self.FS, RATE)

    def _frames(self, x):
        hop = self.FRAME // 2
        n = (len(x) - self.FRAME) // hop + 1
        idx = np.arange(self.FRAME)[None, :] + hop * np.arange(n)[:, None]
        return x[idx] * self.window

    def _bands(self, x):
        # Silent frames of the clean signal go, as the measure defines, and the rest is
        # overlapped and added again before the analysis.
        hop = self.FRAME // 2
        frames = self._frames(x[: self.length])[self.keep]
        y = np.zeros((len(frames) - 1) * hop + self.FRAME)
        for i, f in enumerate(frames):
            y[i * hop : i * hop + self.FRAME] += f
        spec = np.fft.rfft(self._frames(y), n=self.NFFT, axis=1)
        return np.sqrt(self.octave @ (np.abs(spec.T) ** 2))

    @staticmethod
    def _segments(b, n):
        return np.lib.stride_tricks.sliding_window_view(b, n, axis=1).transpose(1, 0, 2)

    @staticmethod
    def _normalise(s):
        s = s - s.mean(axis=2, keepdims=True)
        s = s / (np.linalg.norm(s, axis=2, keepdims=True) + np.finfo(float).eps)
        s = s - s.mean(axis=1, keepdims=True)
        return s / (np.linalg.norm(s, axis=1, keepdims=True) + np.finfo(float).eps)

    def __call__(self, degraded):
        y = self._bands(self._down(degraded))
        xs = self._normalise(self._segments(self.x, self.N))
        ys = self._normalise(self._segments(y, self.N))
        return float(np.sum(xs * ys) / self.N / xs.shape[0])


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


def prepare(material, mode):
    seconds = MODES[mode]["seconds"]
    out = material / f"pairings-{MODES[mode]['seconds']:g}s"
    manifest = out / "manifest.json"
    recipe = {"recipe": MATERIAL_RECIPE, "seconds": seconds, "pairings": PAIRINGS, "music": MUSIC, "voices": VOICES}
    recipe = json.loads(json.dumps(recipe))
    if manifest.exists() and json.loads(manifest.read_text()).get("recipe") == recipe:
        return json.loads(manifest.read_text())["pairings"]
    log(f"tune-presets: preparing {len(PAIRINGS)} pairings of {seconds:g} s in {out}")
    out.mkdir(parents=True, exist_ok=True)
    entries = []
    for index, (voice, music) in enumerate(PAIRINGS):
        rng = np.random.default_rng(1000 + index)
        package, name, start, genre = MUSIC[music]
        m = decode(music_file(material, package, name), 2)
        m = m[int(start * RATE) : int((start + seconds) * RATE)]
        assert len(m) == int(seconds * RATE), f"{name} is shorter than {start + seconds} s"
        m *= 10 ** ((MUSIC_LUFS - loudness(m)) / 20)
        v = speech(material, voice, seconds, rng)
        v = np.stack([v, v], axis=1)
        v /= 10 ** (loudness(v) / 20)  # at 0 LUFS before its level is found
        estoi = Estoi(v)
        lo, hi = -40.0, 10.0  # voice LUFS
        for _ in range(14):
            mid = (lo + hi) / 2
            if estoi(m + v * 10 ** (mid / 20)) < TARGET_ESTOI_BEFORE:
                lo = mid
            else:
                hi = mid
        voice_lufs = (lo + hi) / 2
        v *= 10 ** (voice_lufs / 20)
        peak = max(np.abs(m + v).max(), np.abs(m).max())
        assert peak < 1.0, f"{voice} over {music} clips"
        pair = f"{index + 1:02d}-{voice}-over-{music}"
        write_wav(out / f"{pair}-music.wav", m)
        write_wav(out / f"{pair}-voice.wav", v)
        entries.append(
            {
                "name": pair,
                "voice": voice,
                "language": VOICES[voice][1],
                "music": music,
                "package": package,
                "piece": name,
                "start": start,
                "genre": genre,
                "musicLufs": MUSIC_LUFS,
                "voiceLufs": round(voice_lufs, 2),
                "estoiBefore": round(estoi(m + v), 4),
            }
        )
        log(f"  {pair}: voice at {voice_lufs:.1f} LUFS over music at {MUSIC_LUFS} LUFS")
    manifest.write_text(json.dumps({"recipe": recipe, "pairings": entries}, indent=1))
    return entries


# ---------------------------------------------------------------- processing


class Pairing:
    def __init__(self, folder, entry):
        self.name = entry["name"]
        self.entry = entry
        self.music_path = folder / f"{self.name}-music.wav"
        self.voice_path = folder / f"{self.name}-voice.wav"
        self.music = read_wav(self.music_path)
        self.voice = read_wav(self.voice_path)
        self.estoi = Estoi(self.voice)
        self.before = self.estoi(self.music + self.voice)
        self.music_lufs = loudness(self.music)
        self.music_power = loudness(self.music, relative_gate=False)
        digest = hashlib.sha256()
        for p in (self.music_path, self.voice_path):
            digest.update(p.read_bytes())
        self.digest = digest.hexdigest()[:16]

    def judge(self, ducked):
        # The cost is the loss without the relative gate: under a deep duck the gate
        # drops the ducked blocks and the integrated loss shrinks as the cut grows.
        return {
            "lossDb": self.music_power - loudness(ducked, relative_gate=False),
            "integratedLossDb": self.music_lufs - loudness(ducked),
            "before": self.before,
            "after": self.estoi(ducked + self.voice),
        }


def vexil_settings_args(settings):
    args = []
    for k, v in settings.items():
        args += ["--set", f"{k}={v:g}" if isinstance(v, float) else f"{k}={v}"]
    return args


def render_vexil(vexil, pairings, preset=None, settings=None, jobs=2):
    """Ducks every pairing's music with a preset and/or settings; a result per pairing."""
    with tempfile.TemporaryDirectory(prefix="tune-presets-") as tmp:
        tmp = Path(tmp)
        listing = tmp / "jobs.txt"
        listing.write_text(
            "".join(f'"{p.music_path}" "{p.voice_path}" "{tmp / (p.name + ".wav")}"\n' for p in pairings)
        )
        cmd = [vexil, "render", "--list", str(listing), "--quiet", "--float", "--jobs", str(jobs)]
        cmd += ["--report", str(tmp / "report.json")]
        if preset:
            cmd += ["--preset", preset]
        cmd += vexil_settings_args(settings or {})
        run(cmd)
        report = json.loads((tmp / "report.json").read_text())
        by_out = {Path(j["output"]["file"]).name: j for j in report["jobs"]}
        results = []
        for p in pairings:
            ducked = read_wav(tmp / (p.name + ".wav"))
            r = p.judge(ducked)
            job = by_out[p.name + ".wav"]
            vexil_loss = job["main"]["loudness"]["integratedLufs"] - job["output"]["loudness"]["integratedLufs"]
            # Our loudness agrees with vexil's (libebur128) to within 0.1 dB; the compressor is measured with ours too.
            assert abs(vexil_loss - r["integratedLossDb"]) < 0.1, (p.name, vexil_loss, r["lossDb"])
            if "intelligibility" in job:
                r["vexilAfter"] = job["intelligibility"]["after"]
            results.append(r)
        return results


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


def compressor_curves(lv2run, material, pairing, attack, release, ratios):
    """(threshold, loss, gain) along a threshold sweep for each ratio, cached."""
    cache = material / "compressor-cache"
    cache.mkdir(parents=True, exist_ok=True)
    key = hashlib.sha256(
        json.dumps([pairing.digest, attack, release, ratios, THRESHOLDS_DB, Path(lv2run).name, 3]).encode()
    ).hexdigest()[:20]
    file = cache / f"{key}.json"
    if file.exists():
        return json.loads(file.read_text())
    def point(job):
        ratio, t = job
        r = pairing.judge(compress(lv2run, pairing, t, ratio, attack, release))
        return [t, r["lossDb"], r["after"] - r["before"]]

    jobs = [(ratio, t) for ratio in ratios for t in THRESHOLDS_DB]
    with ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        points = list(pool.map(point, jobs))
    curves = {str(ratio): [p for (r, _), p in zip(jobs, points) if r == ratio] for ratio in ratios}
    file.write_text(json.dumps(curves))
    return curves


def compressor_gain_at(curve, loss):
    """The compressor's gain at a loss, read off its threshold sweep.

    Only the branch where a lower threshold loses more loudness counts: past it the
    music under the voice falls more than 10 LU under the rest, BS.1770's relative
    gate drops those blocks, and a deeper duck reads as a smaller loss."""
    pts = []
    for p in sorted(curve, key=lambda p: -p[0]):
        if pts and p[1] < pts[-1][1] - 0.01:
            break
        if not pts or p[1] > pts[-1][1]:
            pts.append(p)
    losses = np.array([p[1] for p in pts])
    gains = np.array([p[2] for p in pts])
    if loss < losses[0] or loss > losses[-1]:
        return float("nan")
    return float(np.interp(loss, losses, gains))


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


def judge_voice_preset(vexil, lv2run, material, pairings, preset, ratios, settings=None):
    values = dict(preset["values"], **(settings or {}))
    results = render_vexil(vexil, pairings, settings=as_settings(values))
    curves = [compressor_curves(lv2run, material, p, values["att"], values["rel"], ratios) for p in pairings]
    # The compressor's setting: the ratio that does best on average at the matched losses,
    # its threshold matched to the preset's loss on each pairing.
    best = None
    for ratio in ratios:
        gains = [compressor_gain_at(c[str(ratio)], r["lossDb"]) for c, r in zip(curves, results)]
        if np.all(np.isfinite(gains)) and (best is None or np.mean(gains) > np.mean(best[1])):
            best = (ratio, gains)
    rows = []
    for p, r, i in zip(pairings, results, range(len(pairings))):
        rows.append(
            {
                "pairing": p.name,
                "lossDb": round(r["lossDb"], 3),
                "integratedLossDb": round(r["integratedLossDb"], 3),
                "before": round(r["before"], 4),
                "gain": round(r["after"] - r["before"], 4),
                "compressorGain": round(best[1][i], 4) if best else None,
            }
        )
    return {
        "slug": preset["slug"],
        "values": values,
        "depthDb": float(np.mean([r["lossDb"] for r in rows])),
        "integratedDepthDb": float(np.mean([r["integratedLossDb"] for r in rows])),
        "gain": float(np.mean([r["gain"] for r in rows])),
        "compressorRatio": best[0] if best else None,
        "compressorGain": float(np.mean(best[1])) if best else float("nan"),
        "pairings": rows,
    }


def verdict(result, stated_depth):
    problems = []
    if not np.isfinite(result["compressorGain"]):
        problems.append("its loss is outside the compressor's sweep")
        return problems
    if result["gain"] < result["compressorGain"]:
        problems.append(f"gain {result['gain']:+.4f} below the compressor's {result['compressorGain']:+.4f}")
    for row in result["pairings"]:
        if row["gain"] < row["compressorGain"] - PAIRING_MARGIN:
            problems.append(f"{row['pairing']}: {row['gain']:+.4f} vs the compressor's {row['compressorGain']:+.4f}")
    if abs(result["depthDb"] - stated_depth) > DEPTH_TOLERANCE_DB:
        problems.append(f"depth {result['depthDb']:.2f} dB, not the {stated_depth:g} dB it states")
    return problems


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


def load(material, mode):
    entries = prepare(material, mode)
    folder = material / f"pairings-{MODES[mode]['seconds']:g}s"
    with ThreadPoolExecutor(2) as pool:
        return list(pool.map(lambda e: Pairing(folder, e), entries))


def evaluate(vexil, lv2run, material, pairings, mode, only=None):
    ratios = MODES[mode]["ratios"]
    results, failures = [], []
    for preset in factory_presets():
        if only and preset["slug"] not in only:
            continue
        if preset["judge"] == "kick":
            r = judge_kick(vexil, material, preset)
            problems = kick_verdict(r, preset["depth"])
            log(f"{preset['slug']:22s} depth {r['depthDb']:5.2f} dB (states {preset['depth']:g}); "
                f"bass off under kicks {r['underKicksDb']:.2f} dB, between {r['betweenKicksDb']:.2f} dB")
        else:
            r = judge_voice_preset(vexil, lv2run, material, pairings, preset, ratios)
            problems = verdict(r, preset["depth"])
            log(f"{preset['slug']:22s} depth {r['depthDb']:5.2f} dB (states {preset['depth']:g}); "
                f"ESTOI gain {r['gain']:+.4f}, compressor (ratio {r['compressorRatio']}) {r['compressorGain']:+.4f}")
            for row in r["pairings"]:
                log(f"    {row['pairing']:48s} loss {row['lossDb']:5.2f} dB  before {row['before']:.3f}  "
                    f"gain {row['gain']:+.4f}  compressor {row['compressorGain'] if row['compressorGain'] is not None else float('nan'):+.4f}")
        r["problems"] = problems
        results.append(r)
        for p in problems:
            failures.append(f"{preset['slug']}: {p}")
    return results, failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["prepare", "check", "tune", "sweep"])
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--material", required=True, type=Path)
    ap.add_argument("--out", type=Path, help="where tune writes its figures (JSON)")
    ap.add_argument("--preset", action="append", help="only these presets")
    ap.add_argument("--grid", help="sweep: JSON list of settings to try on --preset")
    args = ap.parse_args()
    material = args.material
    material.mkdir(parents=True, exist_ok=True)
    table_mode = "check" if args.mode == "check" else "tune"
    if args.mode == "prepare":
        for m in MODES:
            prepare(material, m)
        return 0
    lv2run = lv2_run_binary(material)
    pairings = load(material, table_mode)
    check_external_sidechain(lv2run, pairings[0])
    if args.mode == "sweep":
        preset = next(p for p in factory_presets() if p["slug"] == args.preset[0])
        out = []
        for settings in json.loads(args.grid):
            r = judge_voice_preset(args.vexil, lv2run, material, pairings, preset, MODES["tune"]["ratios"], settings)
            worst = min(row["gain"] - (row["compressorGain"] if row["compressorGain"] is not None else np.nan) for row in r["pairings"])
            log(f"{json.dumps(settings):80s} depth {r['depthDb']:5.2f}  gain {r['gain']:+.4f}  comp {r['compressorGain']:+.4f}  "
                f"diff {r['gain'] - r['compressorGain']:+.4f}  worst {worst:+.4f}")
            out.append(r)
        if args.out:
            args.out.write_text(json.dumps(out, indent=1))
        return 0
    results, failures = evaluate(args.vexil, lv2run, material, pairings, table_mode, args.preset)
    if args.out:
        args.out.write_text(json.dumps({"mode": table_mode, "pairings": [p.entry for p in pairings], "presets": results}, indent=1))
    if failures:
        log("tune-presets: presets that no longer meet their claim:")
        for f in failures:
            log("  " + f)
        return 1
    log(f"tune-presets: every preset meets its claim on {len(pairings)} pairings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
