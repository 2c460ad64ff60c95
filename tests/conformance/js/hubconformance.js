'use strict';
// Runs the official JavaScript SignalR client against orvanta-devserver, once per transport:
// sign in, connect, receive `update` when an event is appended, see a call to a method the hub
// does not have refused, survive a dropped connection through automatic reconnection, and stop.
// Also checks that the client falls back to the next transport when a WebSocket upgrade fails.
//
//   node hubconformance.js <path to orvanta-devserver>
//
// The packages come from NODE_PATH (installed by `npm ci` into the build folder). Every wait is
// bounded by a few seconds, so a broken server fails the run instead of hanging it.

const { spawn } = require('node:child_process');
const readline = require('node:readline');
const signalR = require('@microsoft/signalr');

const STEP_MS = 5000;
const EMAIL = 'credits@orvanta.test';
const PASSWORD = 'credits-pass-1234';

function within(ms, promise, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

function startServer(program) {
    const child = spawn(program, ['--port', '0', '--seed', 'test'],
                        { stdio: ['ignore', 'pipe', 'inherit'] });
    const firstLine = new Promise((resolve, reject) => {
        child.once('error', reject);
        child.once('exit', (code) => reject(new Error(`the server exited with ${code}`)));
        readline.createInterface({ input: child.stdout }).once('line', resolve);
    });
    return within(STEP_MS, firstLine, 'the server\'s port line').then((line) => {
        const match = /^listening on port (\d+)$/.exec(line);
        if (!match)
            throw new Error(`unexpected first line: ${line}`);
        return { child, base: `http://127.0.0.1:${match[1]}` };
    });
}

async function call(base, method, path, body, headers = {}) {
    const response = await within(STEP_MS, fetch(base + path, {
        method,
        headers: { 'Content-Type': 'application/json', ...headers },
        body: body === undefined ? undefined : JSON.stringify(body),
    }), `${method} ${path}`);
    const text = await response.text();
    if (!response.ok)
        throw new Error(`${method} ${path} answered ${response.status}: ${text}`);
    return text ? JSON.parse(text) : null;
}

async function signIn(base) {
    const tokens = await call(base, 'POST', '/api/auth/login', { email: EMAIL, password: PASSWORD },
                              { 'X-Orvanta-Wallets': '2' });
    return tokens.accessToken;
}

// Resolves with the next call of `update` on the connection.
function nextUpdate(connection) {
    return new Promise((resolve) => {
        const handler = (...args) => {
            connection.off('update', handler);
            resolve(args);
        };
        connection.on('update', handler);
    });
}

async function waitForHub(base, predicate, what) {
    const deadline = Date.now() + STEP_MS;
    for (;;) {
        const hub = await call(base, 'GET', '/_dev/hub');
        if (predicate(hub))
            return hub;
        if (Date.now() > deadline)
            throw new Error(`${what}; the hub shows ${JSON.stringify(hub)}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

function build(base, token, transport) {
    return new signalR.HubConnectionBuilder()
        .withUrl(`${base}/hubs/client`, { transport, accessTokenFactory: () => token })
        .withAutomaticReconnect([0, 500, 1000])
        .configureLogging(signalR.LogLevel.None)
        .build();
}

async function appendEvent(base) {
    await call(base, 'POST', '/_dev/events', { email: EMAIL, kind: 'deliver', jobId: 'J-1' });
}

async function checkTransport(base, name) {
    const transport = signalR.HttpTransportType[name];
    const token = await signIn(base);
    const connection = build(base, token, transport);
    try {
        await within(STEP_MS, connection.start(), `${name}: start`);
        await waitForHub(base, (hub) => hub.connections.some(
            (c) => c.transport === name && c.ready && c.email === EMAIL),
                         `${name}: the hub does not list the connection`);

        let update = nextUpdate(connection);
        await appendEvent(base);
        await within(STEP_MS, update, `${name}: update after an appended event`);

        // The hub has no methods; a call that waits for its answer is refused, not left hanging.
        const refused = await within(STEP_MS, connection.invoke('Anything').then(
            () => null, (error) => error), `${name}: answer to an unknown method`);
        if (!refused || !/Anything/.test(refused.message))
            throw new Error(`${name}: an unknown method was not refused (${refused})`);

        // A lost connection, then a server that asks the client to come back: both reconnect.
        for (const drop of [undefined, { close: true, error: 'Restarting', allowReconnect: true }]) {
            const reconnected = new Promise((resolve) => connection.onreconnected(resolve));
            await call(base, 'POST', '/_dev/hub/drop', drop);
            await within(STEP_MS, reconnected,
                         `${name}: reconnect after drop ${JSON.stringify(drop ?? {})}`);
            update = nextUpdate(connection);
            await appendEvent(base);
            await within(STEP_MS, update, `${name}: update after reconnecting`);
        }

        await within(STEP_MS, connection.stop(), `${name}: stop`);
        await waitForHub(base, (hub) => hub.connections.length === 0,
                         `${name}: the connection outlived stop()`);
    } finally {
        await connection.stop().catch(() => {});
    }
}

async function checkFallback(base) {
    // The WebSocket upgrade fails; the client negotiates again and takes the next transport.
    await call(base, 'POST', '/_dev/faults', { method: 'GET', path: '/hubs/client', status: 503 });
    const connection = build(base, await signIn(base), undefined);
    try {
        await within(STEP_MS, connection.start(), 'fallback: start');
        await waitForHub(base, (hub) => hub.connections.length === 1
                                        && hub.connections[0].transport === 'ServerSentEvents',
                         'fallback: not on ServerSentEvents');
    } finally {
        await connection.stop().catch(() => {});
        await call(base, 'DELETE', '/_dev/faults');
    }
}

async function main() {
    const program = process.argv[2];
    if (!program)
        throw new Error('usage: node hubconformance.js <path to orvanta-devserver>');
    const { child, base } = await startServer(program);
    let failed = false;
    try {
        for (const name of ['WebSockets', 'ServerSentEvents', 'LongPolling']) {
            await checkTransport(base, name);
            console.log(`ok - ${name}`);
        }
        await checkFallback(base);
        console.log('ok - fallback after a failed WebSocket upgrade');
    } catch (error) {
        failed = true;
        console.error(`FAIL - ${error.message}`);
    } finally {
        child.kill();
    }
    process.exit(failed ? 1 : 0);
}

main().catch((error) => {
    console.error(`FAIL - ${error.message}`);
    process.exit(1);
});
