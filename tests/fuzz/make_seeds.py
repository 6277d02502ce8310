#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into corpus/ (run it after changing the
script format of HostActionFuzzer.cpp or the saved-state layout). Other files in corpus/ are inputs
that fuzzing found, kept so that every run tries them again."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MAGIC = 0x21324356  # "VC2!"

# A fresh processor's parameters (room preset 1, "Classic Room M"), in the saved order.
FRESH_VALUES = [
    ("colorAir", "0.0"), ("colorWarmth", "0.0"), ("dampingHiFreq", "3000.0"), ("dampingHiMult", "0.6000000238418579"),
    ("dampingLoFreq", "200.0"), ("dampingLoMult", "0.0"), ("decay", "1.200000047683716"), ("diffusion", "65.0"),
    ("earlyLvl", "1.0"), ("earlySend", "1.0"), ("eqHiCut", "16000.0"), ("eqLoCut", "80.0"),
    ("focusRecovery", "150.0"), ("focusStrength", "0.0"), ("inHiCut", "17500.0"), ("inLoCut", "40.0"),
    ("inputGain", "0.0"), ("lateLvl", "1.0"), ("mix", "100.0"), ("modDepth", "35.0"),
    ("modRate", "0.1800000071525574"), ("outputGain", "0.0"), ("pageNum", "0"), ("preDelay", "25.0"),
    ("roomSize", "45.0"), ("verbAlgo", "1"), ("width", "65.0"),
]
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?> '


def state_block(xml: str) -> bytes:
    text = xml.encode("utf-8")
    return struct.pack("<II", MAGIC, len(text)) + text + b"\0"


def write(folder: str, name: str, data: bytes) -> None:
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def fresh_state(extra: str = "", values: dict = None) -> str:
    """The fresh processor's state text with `values` replaced and `extra` before the root's end."""
    values = values or {}
    params = "".join(f'<PARAM id="{i}" value="{values.get(i, v)}"/>' for i, v in FRESH_VALUES)
    return DECLARATION + "<PARAMS>" + params + extra + "</PARAMS>"


def hostile_states() -> dict:
    """Damaged and hostile states, several far longer than libFuzzer's default maximum length."""
    nested = "<a>" * 30000 + "</a>" * 30000
    return {
        # Framework's recursive XML reader: 30 000 levels overflowed the stack (210 KB).
        "deep-nesting.bin": fresh_state(nested),
        # 60 000 attributes (650 KB): restoring took minutes once.
        "many-attributes.bin": fresh_state("<x" + "".join(f' a{i}="1"' for i in range(60000)) + "/>"),
        # Just below the limit of distinct names, so fuzzing starts on both sides of it.
        "names-at-the-limit.bin": fresh_state("<x" + "".join(f' a{i}="1"' for i in range(250)) + "/>"),
        "many-elements.bin": fresh_state('<x y="1"/>' * 5000),
        "repeated-parameter.bin": fresh_state('<PARAM id="mix" value="7"/>' * 2000),
        "not-finite-values.bin": fresh_state(values={"mix": "nan", "decay": "-Infinity", "outputGain": "1e39",
                                                     "verbAlgo": "NaN"}),
    }


def state_seeds() -> None:
    valid = state_block(fresh_state())
    write("state", "valid-state.bin", valid)
    foreign = DECLARATION + ('<SESSION version="2"><TRACK name="Vox &amp; Keys"><PARAM id="mix" value="35"/>'
                             '</TRACK><PARAM id="decay" value="4.5"/><PARAM id="verbAlgo" value="12"/>'
                             '<PARAM id="unknown" value="7"/><!-- comment --></SESSION>')
    write("state", "foreign-document.bin", state_block(foreign))
    write("state", "truncated-state.bin", valid[: len(valid) // 2])
    for name, text in hostile_states().items():
        write("state", name, state_block(text))


# Host-action opcodes (HostActionFuzzer.cpp).
PARAMETER, BLOCK, PREPARE, PRESET, SAVE, RESTORE, LAYOUT, LOAD = range(8)
SILENCE, NOISE, FULL_SCALE, IMPULSE, SUBNORMAL, NAN, INFINITY, HUGE = range(8)


def parameter(index: int, normalised: float) -> bytes:
    return bytes([PARAMETER, index]) + struct.pack("<H", round(normalised * 65535))


def block(length: int, signal: int, operand: int = 0) -> bytes:
    return bytes([BLOCK]) + struct.pack("<H", length) + bytes([signal, operand])


def prepare(rate: float, largest: int) -> bytes:
    unit = round((rate - 22050.0) / (192000.0 - 22050.0) * 65535)
    return bytes([PREPARE]) + struct.pack("<HH", unit, largest - 1)


def restore(edit: int, position: int = 0, value: int = 0) -> bytes:
    return bytes([RESTORE, edit]) + struct.pack("<H", position) + bytes([value])


def load(state: bytes) -> bytes:
    return bytes([LOAD]) + struct.pack("<H", len(state)) + state


def action_seeds() -> None:
    # Automation of every parameter between blocks.
    automation = b"".join(parameter(i, (i * 37 % 101) / 100.0) + block(256, NOISE) for i in range(27))
    write("actions", "automation.bin", automation + parameter(7, 1.0) + parameter(23, 1.0) + block(512, FULL_SCALE, 9))

    # Presets chosen by the host and loaded directly (out-of-range indices too), state saved and restored.
    presets = (block(512, IMPULSE) + bytes([PRESET, 14]) + block(512, NOISE) + bytes([SAVE])
               + bytes([PRESET, 128 + 8 + 21]) + bytes([PRESET, 128]) + block(512, NOISE)
               + restore(0) + block(512, NOISE) + restore(1, 40) + restore(2, 100, ord("<")) + block(1024, NOISE))
    write("actions", "presets-and-state.bin", presets)

    # Sample rates and block sizes at their limits, mono input.
    rates = (prepare(22050, 1) + block(0, NOISE) + block(1, NOISE) + block(8192, NOISE)
             + prepare(192000, 8192) + block(4096, FULL_SCALE, 63) + bytes([LAYOUT, 1]) + block(300, NOISE)
             + bytes([LAYOUT, 0]) + block(2048, SILENCE))
    write("actions", "rates-and-sizes.bin", rates)

    # Bad samples, each followed by ordinary audio.
    bad = b"".join(block(512, s, op) + block(512, NOISE) for s, op in
                   [(NAN, 0), (INFINITY, 3), (HUGE, 5), (HUGE, 200), (SUBNORMAL, 0)])
    loudest = b"".join(parameter(i, 1.0) for i in (6, 7, 23, 25))  # air, warmth, input and output gain
    write("actions", "bad-samples.bin", loudest + bad)

    # Damaged and hostile states loaded between blocks, as a host loads a project or a preset file.
    damaged = (block(512, NOISE)
               + load(state_block(fresh_state(values={"mix": "nan", "inputGain": "inf"})))
               + block(512, NOISE)
               + load(state_block(fresh_state('<PARAM id="verbAlgo" value="7"/>' * 30)))
               + block(512, IMPULSE)
               + load(state_block(fresh_state("<a>" * 200 + "</a>" * 200)))
               + block(1024, NOISE))
    write("actions", "hostile-states.bin", damaged)


if __name__ == "__main__":
    state_seeds()
    action_seeds()
