#!/usr/bin/python3
"""Writes resources/DATA/alarm.wav: a two-tone alarm of one second, 8000 Hz, 16-bit
mono (the rate of the program's voice streams), eight alternating 125 ms tones with
short ramps so that no tone starts or ends with a click.

Run: scripts/make-alarm.py
"""
import math
import pathlib
import struct
import wave

RAIZ = pathlib.Path(__file__).resolve().parent.parent
SALIDA = RAIZ / "resources" / "DATA" / "alarm.wav"
TASA = 8000
TONOS = (880.0, 660.0)
TRAMO = 0.125  # seconds per tone
TRAMOS = 8
RAMPA = 0.005  # seconds
AMPLITUD = 0.6 * 32767


def muestras():
    por_tramo = int(TASA * TRAMO)
    por_rampa = int(TASA * RAMPA)
    for n in range(TRAMOS):
        frecuencia = TONOS[n % 2]
        for i in range(por_tramo):
            borde = min(i, por_tramo - 1 - i)
            envolvente = 1.0 if borde >= por_rampa else 0.5 - 0.5 * math.cos(math.pi * borde / por_rampa)
            yield round(AMPLITUD * envolvente * math.sin(2 * math.pi * frecuencia * i / TASA))


def main():
    datos = b"".join(struct.pack("<h", m) for m in muestras())
    with wave.open(str(SALIDA), "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(TASA)
        wav.writeframes(datos)
    print(f"{SALIDA}: {len(datos) // 2} samples")


if __name__ == "__main__":
    main()
