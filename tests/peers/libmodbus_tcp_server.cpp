/* A standard Modbus TCP server built on libmodbus (plain C, built as C++ with the tests), holding
 * the sensor's registers for each unit id given: rx4418k talks to it as to a converting gateway
 * with sensors behind it.
 *
 *   libmodbus_tcp_server UNIT:LUX [UNIT:LUX ...]
 *
 * Listens on a free loopback port and writes mbtcp://127.0.0.1:PORT as its first line. A unit
 * not given is answered with exception 0x0B, as a gateway whose station did not answer. The
 * parameters written at 0x0A01 to 0x0A05 read back at registers 1 to 5, as on the sensor.
 * One client at a time; it runs until it is killed. */
#include <arpa/inet.h>
#include <errno.h>
#include <modbus.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

enum { kUnits = 256, kParameterWrites = 0x0A01, kParameters = 5, kHeader = 7 };

static const uint16_t kDefaults[kParameters] = {10000, 500, 700, 3500, 65535};

static modbus_mapping_t *sensorMapping(uint16_t lux) {
    modbus_mapping_t *mapping = modbus_mapping_new(0, 0, kParameterWrites + kParameters, 0);
    if (!mapping)
        return NULL;
    mapping->tab_registers[0] = lux;
    for (int i = 0; i < kParameters; ++i) {
        mapping->tab_registers[1 + i] = kDefaults[i];
        mapping->tab_registers[kParameterWrites + i] = kDefaults[i];
    }
    return mapping;
}

/* A write to a parameter register shows where the sensor reads it. */
static void mirrorWrites(modbus_mapping_t *mapping) {
    for (int i = 0; i < kParameters; ++i)
        mapping->tab_registers[1 + i] = mapping->tab_registers[kParameterWrites + i];
}

static void serveClient(modbus_t *ctx, modbus_mapping_t **units) {
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        const int length = modbus_receive(ctx, request);
        if (length == 0)
            continue; /* not for this server */
        if (length < 0 && errno == ECONNRESET)
            return; /* the client closed */
        if (length < 0) {
            /* A request libmodbus cannot cut (a function it does not know): what is left of it
             * goes, and the next request is read afresh. */
            modbus_flush(ctx);
            continue;
        }
        modbus_mapping_t *mapping = units[request[kHeader - 1]];
        if (!mapping) {
            modbus_reply_exception(ctx, request, MODBUS_EXCEPTION_GATEWAY_TARGET);
            continue;
        }
        modbus_reply(ctx, request, length, mapping);
        mirrorWrites(mapping);
    }
}

int main(int argc, char **argv) {
    static modbus_mapping_t *units[kUnits] = {};
    for (int i = 1; i < argc; ++i) {
        unsigned unit = 0, lux = 0;
        if (sscanf(argv[i], "%u:%u", &unit, &lux) != 2 || unit >= kUnits || lux > 65535) {
            fprintf(stderr, "libmodbus_tcp_server: bad UNIT:LUX '%s'\n", argv[i]);
            return 2;
        }
        units[unit] = sensorMapping((uint16_t)lux);
    }
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", 0);
    if (!ctx)
        return 1;
    const int listener = modbus_tcp_listen(ctx, 1);
    struct sockaddr_in address;
    socklen_t size = sizeof address;
    if (listener < 0 || getsockname(listener, (struct sockaddr *)&address, &size) != 0) {
        fprintf(stderr, "libmodbus_tcp_server: %s\n", modbus_strerror(errno));
        return 1;
    }
    printf("mbtcp://127.0.0.1:%u\n", ntohs(address.sin_port));
    fflush(stdout);
    int listening = listener;
    for (;;) {
        if (modbus_tcp_accept(ctx, &listening) < 0)
            return 1;
        serveClient(ctx, units);
        modbus_close(ctx); /* the client's socket; the listener stays */
    }
}
