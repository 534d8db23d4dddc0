"""A Modbus TCP server built on pymodbus, holding the sensor's registers for each unit id given:
rx4418k talks to it as to a converting gateway with sensors behind it.

    pymodbus_tcp_server.py UNIT:LUX [UNIT:LUX ...]

Listens on a free loopback port and writes mbtcp://127.0.0.1:PORT as its first line. A unit not
given gets no answer (pymodbus 3.0 drops requests to a missing slave). The parameters
written at 0x0A01 to 0x0A05 read back at registers 1 to 5, as on the sensor. It runs until it
is killed.
"""
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusTcpServer

PARAMETER_WRITES = 0x0A01
DEFAULTS = [10000, 500, 700, 3500, 65535]


class SensorRegisters(ModbusSequentialDataBlock):
    """A write to a parameter register shows where the sensor reads it."""

    def setValues(self, address, values):
        super().setValues(address, values)
        if PARAMETER_WRITES <= address < PARAMETER_WRITES + len(DEFAULTS):
            super().setValues(address - PARAMETER_WRITES + 1, values)


def sensor(lux):
    values = [0] * (PARAMETER_WRITES + len(DEFAULTS))
    values[0] = lux
    values[1 : 1 + len(DEFAULTS)] = DEFAULTS
    values[PARAMETER_WRITES:] = DEFAULTS
    # zero_mode: the register numbers of the requests, as they are.
    return ModbusSlaveContext(hr=SensorRegisters(0, values), zero_mode=True)


async def serve(units):
    context = ModbusServerContext(slaves=units, single=False)
    server = ModbusTcpServer(context, address=("127.0.0.1", 0))
    running = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]
    print(f"mbtcp://127.0.0.1:{port}", flush=True)
    await running


def main():
    units = {}
    for argument in sys.argv[1:]:
        unit, lux = (int(part) for part in argument.split(":"))
        units[unit] = sensor(lux)
    asyncio.run(serve(units))


if __name__ == "__main__":
    main()
