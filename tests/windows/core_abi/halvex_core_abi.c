/* SPDX-License-Identifier: MIT */
/* The core as the Windows client meets it: halvex.dll loaded by name, every
 * export resolved with GetProcAddress, and the checks the Linux tests make of
 * the C ABI, over Winsock on loopback: start in both modes, state, the
 * statistics JSON, the listen address with a real SOCKS5 CONNECT through it,
 * stop, malformed input refused, HalvexFreeString, the autostart round trip
 * through the registry, and the diagnostic log under LOCALAPPDATA.
 *
 * Prints one line per check and closes with "N passed, N failed". */
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <malloc.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- checks ----------------------------------------------------------------- */

static int g_passed;
static int g_failed;

/* Prints passes as well as failures and returns either way, so a caller that cannot go on after a
   failure has to test the condition itself. */
static void check(int ok, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    printf(ok ? "  ok    " : "  FAIL  ");
    vprintf(format, args);
    printf("\n");
    va_end(args);
    fflush(stdout);
    if (ok)
        ++g_passed;
    else
        ++g_failed;
}

/* ---- the library -------------------------------------------------------------- */

typedef char *(*StringCall)(void);
typedef char *(*TextCall)(const char *);
typedef char *(*FlagCall)(int32_t);
typedef char *(*TextFlagCall)(const char *, int32_t);
typedef char *(*FlagTextCall)(int32_t, const char *);
typedef char *(*TestCall)(const char *, const char *, const char *);
typedef char *(*TestFullCall)(const char *, const char *, const char *, const char *, const char *);
/* The one signature here that returns a number: its result is used directly and does not go
   through take. */
typedef int32_t (*IntCall)(void);
typedef void (*FreeCall)(char *);

/* Filled by loadLibrary, and used only after that has returned 1; until then the pointers are
   null. */
static struct
{
    TextCall startTunnel;
    TextCall startDesktopVpn;
    StringCall stopTunnel;
    StringCall connectionState;
    StringCall stats;
    StringCall listenAddr;
    FlagCall setKillSwitch;
    TextCall setDnsUpstream;
    StringCall refreshPolicy;
    StringCall policyStatus;
    TextFlagCall setCategoryEnabled;
    TextCall clearCategoryOverride;
    FlagTextCall setUserOverlay;
    TestCall testConnection;
    TestFullCall testConnectionFull;
    TextCall installAutostart;
    StringCall uninstallAutostart;
    IntCall isAutostartInstalled;
    StringCall recoverNetworking;
    FreeCall freeString;
} core;

/* Pairs each export name with the offset of its pointer in core. The pointer is copied in as raw
   bytes, so the compiler cannot notice a member whose signature does not fit its export: name,
   member and typedef have to be kept in step by hand. */
static const struct
{
    const char *name;
    size_t offset;
} kExports[] = {
#define EXPORT(name, member) {#name, offsetof(__typeof__(core), member)}
    EXPORT(HalvexStartTunnel, startTunnel),
    EXPORT(HalvexStartDesktopVPN, startDesktopVpn),
    EXPORT(HalvexStopTunnel, stopTunnel),
    EXPORT(HalvexGetConnectionState, connectionState),
    EXPORT(HalvexGetStats, stats),
    EXPORT(HalvexGetListenAddr, listenAddr),
    EXPORT(HalvexSetKillSwitch, setKillSwitch),
    EXPORT(HalvexSetDNSUpstream, setDnsUpstream),
    EXPORT(HalvexRefreshPolicy, refreshPolicy),
    EXPORT(HalvexGetPolicyStatus, policyStatus),
    EXPORT(HalvexSetPolicyCategoryEnabled, setCategoryEnabled),
    EXPORT(HalvexClearPolicyCategoryOverride, clearCategoryOverride),
    EXPORT(HalvexSetUserPolicyOverlay, setUserOverlay),
    EXPORT(HalvexTestConnection, testConnection),
    EXPORT(HalvexTestConnectionFull, testConnectionFull),
    EXPORT(HalvexInstallAutostart, installAutostart),
    EXPORT(HalvexUninstallAutostart, uninstallAutostart),
    EXPORT(HalvexIsAutostartInstalled, isAutostartInstalled),
    EXPORT(HalvexRecoverNetworking, recoverNetworking),
    EXPORT(HalvexFreeString, freeString),
#undef EXPORT
};

/* Copies a returned string into buffer and hands it back to the library.
 * Returns buffer; a NULL return (which the contract forbids) becomes the
 * text "<NULL>" and a failed check. */
static char *take(char *returned, char *buffer, size_t size)
{
    if (!returned) {
        check(0, "a call returned NULL");
        snprintf(buffer, size, "<NULL>");
        return buffer;
    }
    /* The copy comes first because the string belongs to the library again after freeString. A
       string longer than size - 1 characters is cut to fit. */
    snprintf(buffer, size, "%s", returned);
    core.freeString(returned);
    return buffer;
}

#define TEXT_SIZE 8192
/* A check may use TAKE in its condition and pass text as a later argument: the argument is only
   the buffer's address, and check reads it after the call was made, so the message shows the new
   string. The macro needs text to be an array, not a pointer, for sizeof to give its full size. */
#define TAKE(call) take((call), text, sizeof text)

/* ---- a small JSON reader: the members of one object ------------------------- */

enum Kind { KIND_NONE, KIND_STRING, KIND_INTEGER, KIND_FRACTION, KIND_TRUE, KIND_FALSE, KIND_NULL, KIND_OBJECT, KIND_ARRAY };

typedef struct
{
    /* Longer names are cut at 63 characters, so a lookup by the full name would not find them. */
    char name[64];
    /* Zero is KIND_NONE, which a member keeps when parsing stopped before its value. */
    enum Kind kind;
    char text[256]; /* strings (simple escapes only) and integers */
} Member;

typedef struct
{
    Member members[32];
    /* Counts a member as soon as its name is about to be read, so after a parse error the last one
       may be incomplete. */
    int count;
    /* Set only when the text was one whole object followed by nothing but white space. Members
       read before an error stay in the array, so look here before relying on them. */
    int valid;
} Object;

static const char *skipSpace(const char *p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return p;
}

/* Declared ahead because values and containers call each other. */
static const char *parseValue(const char *p, Member *into, int depth);

/* Reads a quoted string and returns the position after the closing quote, or NULL when it is
   malformed. With out NULL it only validates; otherwise text that does not fit is dropped while
   parsing goes on to the closing quote, so a long string is cut, not refused. */
static const char *parseString(const char *p, char *out, size_t size)
{
    size_t n = 0;
    if (*p != '"')
        return NULL;
    ++p;
    while (*p && *p != '"') {
        char c = *p++;
        if (c == '\\') {
            c = *p++;
            if (c == 'u') {
                /* Without this test the step of four could jump past the terminator. The four
                   characters are not decoded; a question mark stands in for them. */
                if (strlen(p) < 4)
                    return NULL;
                p += 4;
                c = '?';
            } else if (c == 'n') {
                c = '\n';
            } else if (c == 't') {
                c = '\t';
            } else if (c == 0) {
                /* The text ended right after a backslash. p already stands beyond the terminator,
                   so the loop condition must not read from it again. */
                return NULL;
            }
        } else if ((unsigned char)c < 0x20) {
            /* The cast in the test matters: where char is signed, UTF-8 bytes from 0x80 up are
               negative and would otherwise be refused as control characters. */
            return NULL;
        }
        if (out && n + 1 < size)
            out[n++] = c;
    }
    if (*p != '"')
        return NULL;
    if (out)
        out[n] = 0;
    return p + 1;
}

/* Checks the syntax of a nested object or array and returns the position after its closing
   bracket, or NULL. Nothing inside is kept, so a caller sees such a member by its kind only. */
static const char *parseContainer(const char *p, char open, char close, int depth)
{
    /* Limits the recursion through parseValue. A member's own container has depth 0 and each level
       adds one, so 33 nested containers pass and the next is refused. */
    if (depth > 32 || *p != open)
        return NULL;
    p = skipSpace(p + 1);
    /* An empty container has to leave here, because the loop demands a value. For the same reason
       "[1,]" is refused: after the comma the bracket is no value. */
    if (*p == close)
        return p + 1;
    for (;;) {
        if (open == '{') {
            p = parseString(skipSpace(p), NULL, 0);
            if (!p)
                return NULL;
            p = skipSpace(p);
            if (*p++ != ':')
                return NULL;
        }
        p = parseValue(skipSpace(p), NULL, depth + 1);
        if (!p)
            return NULL;
        p = skipSpace(p);
        if (*p == ',') {
            p = skipSpace(p + 1);
            continue;
        }
        return *p == close ? p + 1 : NULL;
    }
}

/* Recognises a value by its first character, or by the word for true, false and null, and returns
   the position after it, or NULL. The text of the member is filled for strings and numbers and
   left empty for the other kinds. */
static const char *parseValue(const char *p, Member *into, int depth)
{
    Member scratch;
    /* Nested values have no Member to go to; the scratch one saves every branch below a test for
       NULL. */
    if (!into)
        into = &scratch;
    into->text[0] = 0;
    if (*p == '"') {
        into->kind = KIND_STRING;
        return parseString(p, into->text, sizeof into->text);
    }
    if (*p == '{') {
        into->kind = KIND_OBJECT;
        return parseContainer(p, '{', '}', depth);
    }
    if (*p == '[') {
        into->kind = KIND_ARRAY;
        return parseContainer(p, '[', ']', depth);
    }
    /* Only the prefix is compared here. In "trueish" the rest is left over, and the caller refuses
       it because it expects a comma or a closing bracket. */
    if (strncmp(p, "true", 4) == 0) {
        into->kind = KIND_TRUE;
        return p + 4;
    }
    if (strncmp(p, "false", 5) == 0) {
        into->kind = KIND_FALSE;
        return p + 5;
    }
    if (strncmp(p, "null", 4) == 0) {
        into->kind = KIND_NULL;
        return p + 4;
    }
    if (*p == '-' || (*p >= '0' && *p <= '9')) {
        const char *start = p;
        int fraction = 0;
        if (*p == '-')
            ++p;
        while ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-') {
            /* A point or an exponent makes the number a fraction: "12" is an integer, while "1.5"
               and "1e3" are not, and integerOf will not read them. */
            if (*p == '.' || *p == 'e' || *p == 'E')
                fraction = 1;
            ++p;
        }
        into->kind = fraction ? KIND_FRACTION : KIND_INTEGER;
        snprintf(into->text, sizeof into->text, "%.*s", (int)(p - start), start);
        return p;
    }
    return NULL;
}

/* Splits the top-level object into members by name. Every early return leaves valid at 0 from the
   memset. The result holds copies, so the source buffer may be overwritten at once, as the next
   TAKE does. */
static Object parseObject(const char *text)
{
    Object object;
    memset(&object, 0, sizeof object);
    const char *p = skipSpace(text);
    if (*p != '{')
        return object;
    p = skipSpace(p + 1);
    if (*p == '}') {
        object.valid = *skipSpace(p + 1) == 0;
        return object;
    }
    for (;;) {
        /* The array is full and another member follows: the object is reported as not valid
           instead of being cut silently. */
        if (object.count == 32)
            return object;
        Member *member = &object.members[object.count++];
        p = parseString(skipSpace(p), member->name, sizeof member->name);
        if (!p)
            return object;
        p = skipSpace(p);
        if (*p++ != ':')
            return object;
        p = parseValue(skipSpace(p), member, 0);
        if (!p)
            return object;
        p = skipSpace(p);
        if (*p == ',') {
            p = skipSpace(p + 1);
            continue;
        }
        if (*p != '}')
            return object;
        object.valid = *skipSpace(p + 1) == 0;
        return object;
    }
}

/* Returns the first member of that name, or NULL. The pointer leads into the caller's object and
   lasts only as long as that object keeps its value. */
static const Member *member(const Object *object, const char *name)
{
    for (int i = 0; i < object->count; ++i) {
        if (strcmp(object->members[i].name, name) == 0)
            return &object->members[i];
    }
    return NULL;
}

static int memberIs(const Object *object, const char *name, enum Kind kind)
{
    const Member *m = member(object, name);
    return m && m->kind == kind;
}

/* A missing member or one of another kind gives -999. That fails the checks for zero or more, and
   it differs from the -1 a failed connection test reports, so the two cannot be confused. */
static long long integerOf(const Object *object, const char *name)
{
    const Member *m = member(object, name);
    return m && m->kind == KIND_INTEGER ? atoll(m->text) : -999;
}

static const char *stringOf(const Object *object, const char *name)
{
    const Member *m = member(object, name);
    return m && m->kind == KIND_STRING ? m->text : "<not a string>";
}

/* ---- sockets ------------------------------------------------------------------ */

static SOCKET listenLoopback(unsigned short *port)
{
    /* The port in the address stays 0, which asks the system for a free one; getsockname then
       tells which it chose. On failure the caller's port is left untouched. */
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in address;
    int length = sizeof address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || bind(s, (struct sockaddr *)&address, sizeof address) != 0 || listen(s, 8) != 0
        || getsockname(s, (struct sockaddr *)&address, &length) != 0) {
        if (s != INVALID_SOCKET)
            closesocket(s);
        return INVALID_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return s;
}

/* A port nothing listens on: bound, read, released. */
static unsigned short freePort(void)
{
    /* Stays 0 when no listener could be opened. The port is only free at the moment of the call,
       as nothing reserves it until it is used. */
    unsigned short port = 0;
    SOCKET s = listenLoopback(&port);
    if (s != INVALID_SOCKET)
        closesocket(s);
    return port;
}

/* Keeps a silent peer from hanging the run: after five seconds a blocked send or receive returns
   an error, which sendAll and receiveExactly report as 0. Winsock takes the time as a DWORD in
   milliseconds. */
static void setTimeouts(SOCKET s)
{
    DWORD ms = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char *)&ms, sizeof ms);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char *)&ms, sizeof ms);
}

/* The host must be an IPv4 address in digits, as inet_pton resolves no names. The caller owns the
   returned socket and closes it. */
static SOCKET connectTo(const char *host, unsigned short port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, host, &address.sin_addr);
    if (s == INVALID_SOCKET)
        return s;
    setTimeouts(s);
    if (connect(s, (struct sockaddr *)&address, sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

/* One send may accept only part of the data, so the loop goes on with the rest. Returns 1 when
   everything went out. */
static int sendAll(SOCKET s, const void *data, int length)
{
    const char *p = (const char *)data;
    while (length > 0) {
        const int sent = send(s, p, length, 0);
        if (sent <= 0)
            return 0;
        p += sent;
        length -= sent;
    }
    return 1;
}

/* TCP keeps no message borders, so a reply can arrive in pieces. Returns 0 if the peer closes or
   an error comes before the full length is there. */
static int receiveExactly(SOCKET s, void *data, int length)
{
    char *p = (char *)data;
    while (length > 0) {
        const int got = recv(s, p, length, 0);
        if (got <= 0)
            return 0;
        p += got;
        length -= got;
    }
    return 1;
}

/* Greets without authentication and asks to CONNECT to an IPv4 address.
 * Returns the reply code, or -1 when the exchange broke. */
static int socksConnect(SOCKET s, const unsigned char ipv4[4], unsigned short port)
{
    /* Version 5, one method offered, method 0 for no authentication; the answer has to choose that
       same method. */
    unsigned char greeting[3] = {5, 1, 0};
    unsigned char method[2];
    /* Version 5, command 1 for CONNECT, a reserved zero and address type 1 for IPv4. The port goes
       high byte first: 1080 is sent as 4 and 56. */
    unsigned char request[10] = {5, 1, 0, 1, ipv4[0], ipv4[1], ipv4[2], ipv4[3], (unsigned char)(port >> 8),
                                 (unsigned char)(port & 0xFF)};
    unsigned char reply[10];
    if (!sendAll(s, greeting, 3) || !receiveExactly(s, method, 2) || method[0] != 5 || method[1] != 0)
        return -1;
    if (!sendAll(s, request, 10) || !receiveExactly(s, reply, 4))
        return -1;
    if (reply[0] != 5)
        return -1;
    /* After an IPv4 type come four address bytes and two port bytes. They have to be read here, or
       they would stand in front of the first relayed data. */
    if (reply[3] == 1 && !receiveExactly(s, reply + 4, 6))
        return -1;
    return reply[1];
}

/* ---- configurations --------------------------------------------------------------- */

static void configJson(char *out, size_t size, const char *listen, const char *extra)
{
    /* The text in extra is written as the bare JSON value of kill_switch, so it must be true or
       false without quotes. The listen address is inserted without escaping. The user id and the
       key are fixed strings that the log check searches for. */
    snprintf(out, size,
             "{\"server\":\"edge.example.net:443\",\"transport\":\"tls\",\"sni\":\"edge.example.net\","
             "\"fingerprint\":\"chrome\",\"user_id\":\"user-secret-id\",\"psk\":\"psk-secret-value\","
             "\"listen\":\"%s\",\"rotation_threshold_kb\":12,\"traffic_profile\":\"browsing\","
             "\"dns_upstream\":\"1.1.1.1:53\",\"disable_ipv6\":true,\"system_kill_switch\":false,"
             "\"dns_listen\":\"127.0.0.1:53\",\"split_tunnel_mode\":\"exclude\",\"split_tunnel_cidrs\":[],"
             "\"split_tunnel_domains\":[],\"kill_switch\":%s}",
             listen, extra ? extra : "false");
}

/* Shared by all checks and overwritten by each TAKE, so a string needed later has to be parsed or
   compared before the next call. */
static char text[TEXT_SIZE];

/* The start, stop and setting calls report success as an empty string and anything else as a
   refusal. The listen address is empty while nothing listens. */
static int isEmpty(const char *s) { return s[0] == 0; }

/* ---- the checks ----------------------------------------------------------------------- */

static int loadLibrary(HMODULE *library)
{
    /* By name, as the client does: the loader finds it beside the exe. */
    *library = LoadLibraryW(L"halvex.dll");
    /* GetLastError is evaluated while the arguments are built, before check prints anything that
       could change the error code. */
    check(*library != NULL, "LoadLibraryW(\"halvex.dll\") (error %lu)", *library ? 0UL : GetLastError());
    if (!*library)
        return 0;
    int all = 1;
    /* The loop goes on after a missing export, so one run names all that are missing. */
    for (size_t i = 0; i < sizeof kExports / sizeof kExports[0]; ++i) {
        FARPROC address = GetProcAddress(*library, kExports[i].name);
        if (!address) {
            check(0, "export %s resolves", kExports[i].name);
            all = 0;
        }
        /* The bytes are copied because the members have different function pointer types; the
           offset from the table picks the member. */
        memcpy((char *)&core + kExports[i].offset, &address, sizeof address);
    }
    check(all, "all %u exports resolve by their undecorated names", (unsigned)(sizeof kExports / sizeof kExports[0]));
    return all;
}

/* Has to run before any start, since it describes the library as freshly loaded. */
static void stoppedState(void)
{
    check(strcmp(TAKE(core.connectionState()), "disconnected") == 0, "state before start: \"%s\"", text);
    check(isEmpty(TAKE(core.listenAddr())), "no listen address before start: \"%s\"", text);
    Object stats = parseObject(TAKE(core.stats()));
    check(stats.valid && memberIs(&stats, "connected", KIND_FALSE), "stats before start say not connected: %s", text);
}

/* Runs one whole cycle. The flag selects only the first start call; the state, statistics and stop
   calls are the same for both modes. It ends with the tunnel stopped, which the next check relies
   on. */
static void startStop(int desktop)
{
    const char *mode = desktop ? "desktop VPN" : "proxy";
    char listen[64];
    char config[2048];
    snprintf(listen, sizeof listen, "127.0.0.1:%u", freePort());
    /* The kill switch is on in this configuration, so that the statistics below can show that the
       setting was taken over. */
    configJson(config, sizeof config, listen, "true");
    TAKE(desktop ? core.startDesktopVpn(config) : core.startTunnel(config));
    check(isEmpty(text), "%s start succeeds: \"%s\"", mode, text);
    check(strcmp(TAKE(core.connectionState()), "connected") == 0, "%s state after start: \"%s\"", mode, text);
    check(strcmp(TAKE(core.listenAddr()), listen) == 0, "%s listen address is %s: \"%s\"", mode, listen, text);

    Object stats = parseObject(TAKE(core.stats()));
    static const char *const integers[] = {"bytes_up", "bytes_down", "active_streams", "connection_count",
                                           "uptime_seconds"};
    /* Three named members and the five integers make up the count of eight, so an additional
       member fails the check as well as a missing one. */
    int shape = stats.valid && stats.count == 8 && memberIs(&stats, "connected", KIND_TRUE)
        && memberIs(&stats, "kill_switch", KIND_TRUE) && strcmp(stringOf(&stats, "conn_state"), "connected") == 0;
    for (size_t i = 0; i < sizeof integers / sizeof integers[0]; ++i)
        shape = shape && memberIs(&stats, integers[i], KIND_INTEGER) && integerOf(&stats, integers[i]) >= 0;
    check(shape, "%s stats have the eight members with their types: %s", mode, text);

    char other[2048];
    char otherListen[64];
    /* A port of its own for the second start, so that the refusal cannot be put down to an address
       already in use. */
    snprintf(otherListen, sizeof otherListen, "127.0.0.1:%u", freePort());
    configJson(other, sizeof other, otherListen, NULL);
    check(!isEmpty(TAKE(core.startTunnel(other))), "%s: a second start is refused: \"%s\"", mode, text);
    check(strcmp(TAKE(core.listenAddr()), listen) == 0, "%s: the first tunnel keeps listening", mode);

    check(isEmpty(TAKE(core.stopTunnel())), "%s stop succeeds: \"%s\"", mode, text);
    check(strcmp(TAKE(core.connectionState()), "disconnected") == 0, "%s state after stop: \"%s\"", mode, text);
    check(isEmpty(TAKE(core.listenAddr())), "%s: no listen address after stop: \"%s\"", mode, text);
    Object stopped = parseObject(TAKE(core.stats()));
    check(stopped.valid && memberIs(&stopped, "connected", KIND_FALSE)
              && strcmp(stringOf(&stopped, "conn_state"), "disconnected") == 0,
          "%s stats after stop: %s", mode, text);
    check(isEmpty(TAKE(core.stopTunnel())), "%s: stopping twice is harmless", mode);
}

/* Plays both ends of a relayed connection: client talks to the core's listener, and remote is the
   target's end of the connection the core opened. What goes in at one has to come out at the
   other, in both directions. */
static void relayThroughListener(void)
{
    char listen[64];
    char config[2048];
    unsigned short listenPort = freePort();
    snprintf(listen, sizeof listen, "127.0.0.1:%u", listenPort);
    configJson(config, sizeof config, listen, NULL);
    check(isEmpty(TAKE(core.startTunnel(config))), "start for the relay: \"%s\"", text);

    unsigned short targetPort = 0;
    SOCKET target = listenLoopback(&targetPort);
    check(target != INVALID_SOCKET, "a loopback target listens on %u", targetPort);
    SOCKET client = connectTo("127.0.0.1", listenPort);
    check(client != INVALID_SOCKET, "TCP connect to the listener at %s", listen);
    const unsigned char loopback[4] = {127, 0, 0, 1};
    const int reply = client != INVALID_SOCKET ? socksConnect(client, loopback, targetPort) : -1;
    check(reply == 0, "SOCKS5 CONNECT to 127.0.0.1:%u succeeds (reply %d)", targetPort, reply);

    /* The core connected before it replied: the remote end is in the backlog. */
    SOCKET remote = accept(target, NULL, NULL);
    check(remote != INVALID_SOCKET, "the target accepts the relayed connection");
    if (remote != INVALID_SOCKET && reply == 0) {
        setTimeouts(remote);
        static const char upstream[] = "hello through the tunnel";
        static const char downstream[] = "and back again, a little longer";
        char buffer[64];
        memset(buffer, 0, sizeof buffer);
        /* sizeof includes the closing zero, so 25 bytes go up and 32 come back. Both fit the
           buffer, and both are the lower bounds for the counters below. */
        const int up = sendAll(client, upstream, sizeof upstream) && receiveExactly(remote, buffer, sizeof upstream)
            && memcmp(buffer, upstream, sizeof upstream) == 0;
        check(up, "bytes reach the target unchanged");
        memset(buffer, 0, sizeof buffer);
        const int down = sendAll(remote, downstream, sizeof downstream)
            && receiveExactly(client, buffer, sizeof downstream) && memcmp(buffer, downstream, sizeof downstream) == 0;
        check(down, "bytes come back unchanged");

        Object stats = parseObject(TAKE(core.stats()));
        check(integerOf(&stats, "bytes_up") >= (long long)sizeof upstream
                  && integerOf(&stats, "bytes_down") >= (long long)sizeof downstream
                  && integerOf(&stats, "connection_count") >= 1,
              "the counters count the relayed bytes: %s", text);
    }

    /* The in-tunnel measurement address answers latency probes (port 3). */
    SOCKET probe = connectTo("127.0.0.1", listenPort);
    const unsigned char measurement[4] = {198, 18, 0, 1};
    const int probeReply = probe != INVALID_SOCKET ? socksConnect(probe, measurement, 3) : -1;
    check(probeReply == 0, "CONNECT to the measurement address (reply %d)", probeReply);
    if (probeReply == 0) {
        const unsigned char header[4] = {1, 1, 0, 0};
        const unsigned char ping[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        unsigned char echoed[8];
        memset(echoed, 0, sizeof echoed);
        /* The header is sent ahead of the eight bytes, and only those eight are expected back, so
           an echo of the header would fail the comparison. */
        const int ok = sendAll(probe, header, 4) && sendAll(probe, ping, 8) && receiveExactly(probe, echoed, 8)
            && memcmp(ping, echoed, 8) == 0;
        check(ok, "a latency probe is echoed");
    }

    check(isEmpty(TAKE(core.stopTunnel())), "stop after the relay");
    char byte;
    const int closed = client == INVALID_SOCKET || recv(client, &byte, 1, 0) <= 0;
    check(closed, "stop closes the relayed connection");
    /* A new connection shows that the listening socket itself is gone, and not only the
       connections made through it. */
    SOCKET late = connectTo("127.0.0.1", listenPort);
    check(late == INVALID_SOCKET, "nothing listens after stop");
    /* The checks go on after a failure, so any of these sockets may never have been opened. */
    if (late != INVALID_SOCKET)
        closesocket(late);
    if (probe != INVALID_SOCKET)
        closesocket(probe);
    if (client != INVALID_SOCKET)
        closesocket(client);
    if (remote != INVALID_SOCKET)
        closesocket(remote);
    if (target != INVALID_SOCKET)
        closesocket(target);
}

/* Needs a stopped library: with a tunnel running, a start would be refused for that reason and say
   nothing about the input. */
static void malformedInputIsRefused(void)
{
    char listen[64];
    char config[2048];
    /* Static storage starts as zeros, so the last of the 5001 bytes ends the string after 5000
       opening brackets. */
    static char deep[5001];
    memset(deep, '[', 5000);

    struct
    {
        const char *name;
        const char *json;   /* with listen NULL: the text itself, NULL for the null pointer */
        const char *listen; /* else a whole configuration listening here... */
        int addPort;        /* ...with a free port appended */
    } rows[] = {
        {"null pointer", NULL, NULL, 0},
        {"empty text", "", NULL, 0},
        {"not JSON", "{server: nope", NULL, 0},
        {"array", "[]", NULL, 0},
        {"deep nesting", deep, NULL, 0},
        {"server missing", "{\"listen\":\"127.0.0.1:1080\"}", NULL, 0},
        {"listen on every IPv4 address", NULL, "0.0.0.0", 1},
        {"listen on a network address", NULL, "192.168.1.10", 1},
        {"listen without port", NULL, "127.0.0.1", 0},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const char *input = rows[i].json;
        if (rows[i].listen) {
            char address[64];
            if (rows[i].addPort)
                snprintf(address, sizeof address, "%s:%u", rows[i].listen, freePort());
            else
                snprintf(address, sizeof address, "%s", rows[i].listen);
            configJson(config, sizeof config, address, NULL);
            input = config;
        }
        const int refused = !isEmpty(TAKE(core.startTunnel(input)));
        /* Read between the two starts, into listen as a spare buffer. If the first start had
           wrongly gone through, the second would be refused only because a tunnel was running. */
        const int stillDown = strcmp(take(core.connectionState(), listen, sizeof listen), "disconnected") == 0;
        const int refusedDesktop = !isEmpty(TAKE(core.startDesktopVpn(input)));
        check(refused && refusedDesktop && stillDown, "malformed configuration refused in both modes: %s",
              rows[i].name);
    }

    check(!isEmpty(TAKE(core.setDnsUpstream(NULL))), "DNS upstream: null refused");
    check(!isEmpty(TAKE(core.setCategoryEnabled(NULL, 1))), "policy category: null id refused");
    check(!isEmpty(TAKE(core.clearCategoryOverride(""))), "policy category: empty id refused");
    check(!isEmpty(TAKE(core.setUserOverlay(0, "{}"))), "policy overlay: an object instead of a list refused");
    check(!isEmpty(TAKE(core.setUserOverlay(0, NULL))), "policy overlay: null refused");

    /* Unlike the calls above, this one reports failure inside its JSON, so the object is parsed
       instead of the text being tested for emptiness. */
    Object test = parseObject(TAKE(core.testConnection(NULL, NULL, NULL)));
    check(test.valid && integerOf(&test, "latency_ms") == -1 && memberIs(&test, "error", KIND_STRING),
          "connection test without a server: latency -1 and an error: %s", text);
}

/* Covers calls whose effect shows only while a tunnel runs. The kill switch starts off in this
   configuration, so the first change is a real one, and each setting is read back from the
   statistics. */
static void runningCalls(void)
{
    char listen[64];
    char config[2048];
    snprintf(listen, sizeof listen, "127.0.0.1:%u", freePort());
    configJson(config, sizeof config, listen, NULL);
    check(isEmpty(TAKE(core.startDesktopVpn(config))), "start for the running calls");

    check(isEmpty(TAKE(core.setKillSwitch(1))), "kill switch on");
    Object stats = parseObject(TAKE(core.stats()));
    check(memberIs(&stats, "kill_switch", KIND_TRUE), "stats report the kill switch on");
    check(isEmpty(TAKE(core.setKillSwitch(0))), "kill switch off");
    stats = parseObject(TAKE(core.stats()));
    check(memberIs(&stats, "kill_switch", KIND_FALSE), "stats report the kill switch off");

    check(isEmpty(TAKE(core.setDnsUpstream("9.9.9.9:53"))), "DNS upstream with a port accepted");
    check(!isEmpty(TAKE(core.setDnsUpstream("9.9.9.9"))), "DNS upstream without a port refused");

    check(isEmpty(TAKE(core.refreshPolicy())), "policy refresh while running");
    Object policy = parseObject(TAKE(core.policyStatus()));
    check(policy.valid && memberIs(&policy, "active", KIND_TRUE) && memberIs(&policy, "categories", KIND_ARRAY)
              && memberIs(&policy, "bundle_rev", KIND_INTEGER) && memberIs(&policy, "active_rule_count", KIND_INTEGER),
          "policy status shape while running");
    /* The list is empty but well formed, so here the flag alone has to make the policy inactive
       and bring its rule count to 0. */
    check(isEmpty(TAKE(core.setUserOverlay(1, "[]"))), "account switches the policy off");
    policy = parseObject(TAKE(core.policyStatus()));
    check(memberIs(&policy, "active", KIND_FALSE) && integerOf(&policy, "active_rule_count") == 0,
          "policy inactive after the account switched it off");

    unsigned short port = 0;
    /* Nothing calls accept on this socket. The system completes TCP connections into the backlog
       by itself, and that has to be enough for a latency without an error member. */
    SOCKET listening = listenLoopback(&port);
    char server[64];
    snprintf(server, sizeof server, "127.0.0.1:%u", port);
    Object reachable = parseObject(TAKE(core.testConnection(server, "edge.example.net", "chrome")));
    check(reachable.valid && integerOf(&reachable, "latency_ms") >= 0 && !member(&reachable, "error"),
          "connection test to a listening port measures: %s", text);
    if (listening != INVALID_SOCKET)
        closesocket(listening);
    /* This port was released again, so the connection attempt has nobody to answer it. */
    snprintf(server, sizeof server, "127.0.0.1:%u", freePort());
    Object refused = parseObject(TAKE(core.testConnectionFull(server, "sni", "chrome", "tls", "psk-secret-value")));
    check(refused.valid && integerOf(&refused, "latency_ms") == -1 && memberIs(&refused, "error", KIND_STRING),
          "connection test to a closed port fails with an error: %s", text);

    TAKE(core.recoverNetworking());
    /* The content of the string is not judged; a NULL would already have been counted as a failure
       in take. */
    check(1, "recover networking returns a string");
    check(isEmpty(TAKE(core.stopTunnel())), "stop after the running calls");
}

/* Bytes in use on a heap, counted block by block. */
static long long busyBytes(HANDLE heap)
{
    PROCESS_HEAP_ENTRY entry;
    long long total = 0;
    /* A null lpData tells HeapWalk to begin with the first entry; each call then moves on until it
       returns false at the end. */
    entry.lpData = NULL;
    /* The lock keeps other threads of the process from changing the heap in the middle of the
       walk. */
    HeapLock(heap);
    while (HeapWalk(heap, &entry)) {
        /* The walk also yields regions and free ranges, which must not count as memory in use. */
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            total += (long long)entry.cbData;
    }
    HeapUnlock(heap);
    return total;
}

/* Every string goes back through HalvexFreeString: ten thousand calls leave
 * the C runtime's heap (the one the library allocates from) as it was. A
 * free that did nothing would keep about a megabyte and a half. */
static void freeStringReleases(void)
{
    const HANDLE heap = (HANDLE)_get_heap_handle();
    /* A hundred calls first, so that buffers allocated once and kept are already part of the
       starting figure. */
    for (int i = 0; i < 100; ++i)
        core.freeString(core.stats());
    const long long before = busyBytes(heap);
    for (int i = 0; i < 10000; ++i) {
        char *s = core.stats();
        if (!s) {
            check(0, "stats returned NULL");
            return;
        }
        core.freeString(s);
    }
    const long long grown = busyBytes(heap) - before;
    /* The allowance of 16384 bytes is under two bytes per call, so a string lost each time cannot
       hide in it. A heap walk that failed would give 0 both times and look like no growth, which
       is why before has to be above 0. */
    check(before > 0 && grown < 16 * 1024, "10000 strings freed: the heap in use grew by %lld bytes", grown);
}

static void autostartThroughRegistry(void)
{
    static const wchar_t runKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    wchar_t executable[MAX_PATH * 4];
    /* Four more characters than the path buffer, for the two quotes and the closing zero. */
    wchar_t expected[MAX_PATH * 4 + 4];
    wchar_t stored[MAX_PATH * 4 + 4];
    /* In bytes, not characters. RegGetValueW replaces it with the size of the data, so it is set
       again before the second read. */
    DWORD size = sizeof stored;
    GetModuleFileNameW(NULL, executable, MAX_PATH * 4);
    swprintf(expected, sizeof expected / sizeof expected[0], L"\"%ls\"", executable);

    /* A value left by an earlier run would make the next check fail. The round trip ends with the
       value removed. */
    check(isEmpty(TAKE(core.uninstallAutostart())), "autostart removed before the round trip");
    check(core.isAutostartInstalled() == 0, "autostart reported off");
    check(isEmpty(TAKE(core.installAutostart(""))), "autostart installed: \"%s\"", text);
    check(core.isAutostartInstalled() != 0, "autostart reported on");
    /* Reads the registry directly, so the result does not depend on what the library says about
       itself. */
    const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, runKey, L"Halvex", RRF_RT_REG_SZ, NULL, stored, &size);
    check(read == ERROR_SUCCESS && wcscmp(stored, expected) == 0,
          "the Run value starts this executable, quoted (read %ld)", (long)read);
    check(isEmpty(TAKE(core.uninstallAutostart())), "autostart removed");
    check(core.isAutostartInstalled() == 0, "autostart reported off again");
    size = sizeof stored;
    /* The value has to be absent, not merely empty: an empty one would read successfully. */
    check(RegGetValueW(HKEY_CURRENT_USER, runKey, L"Halvex", RRF_RT_REG_SZ, NULL, stored, &size)
              == ERROR_FILE_NOT_FOUND,
          "the Run value is gone");
    check(isEmpty(TAKE(core.uninstallAutostart())), "removing twice is harmless");
}

/* The client reads the log at %LOCALAPPDATA%\halvex\halvex.log: the core must
 * write exactly there, and never the configuration's secrets. */
static void logUnderLocalAppData(const char *folder)
{
    char path[MAX_PATH * 2];
    char config[2048];
    snprintf(path, sizeof path, "%s\\halvex\\halvex.log", folder);
    DeleteFileA(path);
    /* This listen address is refused, the later one accepted. Both configurations carry the user
       id and the key, so the search at the end covers what is logged on either path. */
    configJson(config, sizeof config, "0.0.0.0:1080", NULL);
    TAKE(core.startTunnel(config)); /* refused, and logged */
    char listen[64];
    snprintf(listen, sizeof listen, "127.0.0.1:%u", freePort());
    configJson(config, sizeof config, listen, NULL);
    check(isEmpty(TAKE(core.startTunnel(config))), "start for the log");
    TAKE(core.stopTunnel());

    FILE *file = fopen(path, "rb");
    check(file != NULL, "the log is at %s", path);
    if (!file)
        return;
    /* Static because 64 KB is a lot for the stack. The read leaves one byte free for the zero that
       strchr and strstr need. */
    static char content[65536];
    const size_t length = fread(content, 1, sizeof content - 1, file);
    content[length] = 0;
    fclose(file);
    check(length > 0 && strchr(content, '\n') != NULL, "the log has lines (%u bytes)", (unsigned)length);
    check(strstr(content, "psk-secret-value") == NULL && strstr(content, "user-secret-id") == NULL,
          "the log holds neither the key nor the user id");
}

int main(void)
{
    WSADATA wsa;
    HMODULE library = NULL;
    char folder[MAX_PATH];
    char tempBase[MAX_PATH];

    /* Without buffering, the lines printed so far survive a crash inside the library. */
    setvbuf(stdout, NULL, _IONBF, 0);
    /* Winsock has to be started before the first socket call, and freePort already makes one. */
    WSAStartup(MAKEWORD(2, 2), &wsa);
    /* The core's log goes to a folder of this run; set before the first call. */
    GetTempPathA(sizeof tempBase, tempBase);
    /* GetTempPathA ends its result with a backslash, so none is added. The process id gives each
       run its own folder: process 1234 uses halvex-abi-1234. */
    snprintf(folder, sizeof folder, "%shalvex-abi-%lu", tempBase, GetCurrentProcessId());
    CreateDirectoryA(folder, NULL);
    _putenv_s("LOCALAPPDATA", folder);

    printf("halvex.dll under test\n");
    /* With an export missing, core holds a null pointer, so none of the checks run. Otherwise the
       order counts: stoppedState needs a library that has not been started, and the checks that
       start a tunnel stop it again for the next one. */
    if (loadLibrary(&library)) {
        stoppedState();
        startStop(0);
        startStop(1);
        relayThroughListener();
        malformedInputIsRefused();
        runningCalls();
        freeStringReleases();
        autostartThroughRegistry();
        logUnderLocalAppData(folder);
    }
    printf("%d passed, %d failed\n", g_passed, g_failed);
    /* A run in which nothing passed is a failure too, not only one with failed checks. */
    return g_failed == 0 && g_passed > 0 ? 0 : 1;
}
