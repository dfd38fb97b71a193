// The realtime channel server: Pusher protocol 7 over WebSocket at /app/<key>,
// public channels only, and the Pusher HTTP API (signed trigger requests) on
// the same port.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { Duplex } from 'node:stream';
import { randomInt } from 'node:crypto';
import { WebSocketServer, type WebSocket } from 'ws';
import {
  CLOSE_RECONNECT,
  ERROR_APP_DOES_NOT_EXIST,
  ERROR_UNAUTHORIZED,
  ERROR_UNSUPPORTED_PROTOCOL,
  PING_FRAME,
  PONG_FRAME,
  PROTOCOL_VERSION,
  channelFrame,
  connectionEstablished,
  errorFrame,
  isPublicChannel,
  isValidChannelName,
  parseClientFrame,
  subscriptionSucceeded,
} from './protocol';
import { handleTriggerApi, type TriggerCredentials } from './trigger-api';
import { listen, closeServer } from '../net';
import { Lane } from '../network';

export interface RealtimeOptions extends TriggerCredentials {
  host: string;
  port: number;
  /** Seconds of silence after which the server pings a client (sent to clients in connection_established). */
  activityTimeout: number;
  /** Seconds a pinged client has to answer before it is cut off. */
  pongTimeout: number;
  now: () => number;
  /** How long the next frame to a client spends on its way (the service's network). */
  frameDelayMs?: () => number;
}

interface Connection {
  socketId: string;
  ws: WebSocket;
  channels: Set<string>;
  lastSeen: number;
  pingSentAt: number | null;
  /** Frames on their way to this client, in the order they were sent. */
  lane: Lane;
}

const MAX_CLIENT_FRAME_BYTES = 64 * 1024;

export class RealtimeServer {
  private readonly http: Server;
  private readonly wss = new WebSocketServer({ noServer: true, maxPayload: MAX_CLIENT_FRAME_BYTES });
  private readonly connections = new Map<string, Connection>();
  private readonly channels = new Map<string, Set<Connection>>();
  private readonly joined = new Map<string, number>();
  private refuseUntil = 0;
  private sweeper: NodeJS.Timeout | null = null;
  port = 0;

  constructor(private readonly options: RealtimeOptions) {
    this.http = createServer((req, res) => void this.onHttp(req, res));
    this.http.on('upgrade', (req, socket, head) => this.onUpgrade(req, socket, head));
  }

  async start(): Promise<number> {
    this.port = await listen(this.http, this.options.host, this.options.port);
    const everyMs = Math.max(50, Math.min(this.options.activityTimeout, this.options.pongTimeout) * 250);
    this.sweeper = setInterval(() => this.sweep(), everyMs);
    this.sweeper.unref();
    return this.port;
  }

  async close(): Promise<void> {
    if (this.sweeper) clearInterval(this.sweeper);
    for (const connection of this.connections.values()) connection.ws.terminate();
    this.connections.clear();
    this.channels.clear();
    this.wss.close();
    await closeServer(this.http);
  }

  /** Sends an event to every subscriber of a channel but the excluded socket; returns how many got it. */
  publish(channel: string, event: string, payload: unknown, exceptSocketId: string | null = null): number {
    return this.publishText(channel, event, JSON.stringify(payload), exceptSocketId);
  }

  publishText(channel: string, event: string, data: string, exceptSocketId: string | null): number {
    const subscribers = this.channels.get(channel);
    if (!subscribers) return 0;
    const frame = channelFrame(channel, event, data);
    let sent = 0;
    for (const connection of subscribers) {
      if (connection.socketId === exceptSocketId) continue;
      this.send(connection, frame);
      sent += 1;
    }
    return sent;
  }

  subscriberCount(channel: string): number {
    return this.channels.get(channel)?.size ?? 0;
  }

  /** How many subscriptions the channel has had since the start, so a test can tell a new listener from one that lingers. */
  joinedCount(channel: string): number {
    return this.joined.get(channel) ?? 0;
  }

  get connectionCount(): number {
    return this.connections.size;
  }

  /** Cuts every connection without a closing handshake; new ones are refused for `refuseMs`. */
  dropAll(refuseMs = 0): number {
    this.refuseUntil = this.options.now() + refuseMs;
    const count = this.connections.size;
    for (const connection of [...this.connections.values()]) {
      connection.ws.terminate();
      this.forget(connection);
    }
    return count;
  }

  private async onHttp(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const handled = await handleTriggerApi(req, res, this.options, (channel, event, data, except) =>
      this.publishText(channel, event, data, except),
    );
    if (handled) return;
    res.writeHead(404, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ error: 'Not found' }));
  }

  private onUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    const url = new URL(req.url ?? '/', 'http://realtime.invalid');
    const match = /^\/app\/([^/]+)$/.exec(url.pathname);
    if (!match || this.options.now() < this.refuseUntil) {
      socket.end(`HTTP/1.1 ${match ? '503 Service Unavailable' : '404 Not Found'}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
      return;
    }
    this.wss.handleUpgrade(req, socket, head, (ws) => this.onConnection(ws, decodeURIComponent(match[1]!), url));
  }

  private onConnection(ws: WebSocket, key: string, url: URL): void {
    if (key !== this.options.appKey) {
      ws.send(errorFrame(ERROR_APP_DOES_NOT_EXIST, `Application does not exist`));
      ws.close(ERROR_APP_DOES_NOT_EXIST, 'Application does not exist');
      return;
    }
    if (url.searchParams.get('protocol') !== String(PROTOCOL_VERSION)) {
      ws.send(errorFrame(ERROR_UNSUPPORTED_PROTOCOL, `Unsupported protocol version; this server speaks ${PROTOCOL_VERSION}`));
      ws.close(ERROR_UNSUPPORTED_PROTOCOL, 'Unsupported protocol version');
      return;
    }
    const connection: Connection = {
      socketId: this.newSocketId(),
      ws,
      channels: new Set(),
      lastSeen: this.options.now(),
      pingSentAt: null,
      lane: new Lane(),
    };
    this.connections.set(connection.socketId, connection);
    ws.on('message', (data, isBinary) => {
      connection.lastSeen = this.options.now();
      connection.pingSentAt = null;
      if (!isBinary) this.onFrame(connection, data.toString());
    });
    ws.on('close', () => this.forget(connection));
    ws.on('error', () => this.forget(connection));
    this.send(connection, connectionEstablished(connection.socketId, this.options.activityTimeout));
  }

  private send(connection: Connection, frame: string): void {
    connection.lane.send(this.options.frameDelayMs?.() ?? 0, () => connection.ws.send(frame));
  }

  private onFrame(connection: Connection, text: string): void {
    const frame = parseClientFrame(text);
    if (!frame) {
      this.send(connection, errorFrame(null, 'Malformed frame: expected a JSON object with an event name'));
      return;
    }
    const { event, data } = frame;
    if (event === 'pusher:ping') {
      this.send(connection, PONG_FRAME);
    } else if (event === 'pusher:pong') {
      // lastSeen was already refreshed.
    } else if (event === 'pusher:subscribe') {
      this.subscribe(connection, data['channel']);
    } else if (event === 'pusher:unsubscribe') {
      const channel = data['channel'];
      if (typeof channel === 'string') this.unsubscribe(connection, channel);
    } else if (event.startsWith('client-')) {
      this.send(connection, errorFrame(null, 'Client events are only supported on private and presence channels'));
    }
  }

  private subscribe(connection: Connection, channel: unknown): void {
    if (!isValidChannelName(channel)) {
      this.send(connection, errorFrame(null, 'Invalid channel name'));
      return;
    }
    if (!isPublicChannel(channel)) {
      this.send(connection, errorFrame(ERROR_UNAUTHORIZED, 'Only public channels can be joined on this server'));
      return;
    }
    connection.channels.add(channel);
    this.joined.set(channel, (this.joined.get(channel) ?? 0) + 1);
    let subscribers = this.channels.get(channel);
    if (!subscribers) this.channels.set(channel, (subscribers = new Set()));
    subscribers.add(connection);
    this.send(connection, subscriptionSucceeded(channel));
  }

  private unsubscribe(connection: Connection, channel: string): void {
    connection.channels.delete(channel);
    const subscribers = this.channels.get(channel);
    subscribers?.delete(connection);
    if (subscribers?.size === 0) this.channels.delete(channel);
  }

  private forget(connection: Connection): void {
    if (this.connections.get(connection.socketId) !== connection) return;
    this.connections.delete(connection.socketId);
    connection.lane.drop();
    for (const channel of connection.channels) this.unsubscribe(connection, channel);
  }

  /** Pings clients that went quiet and cuts those that never answered. */
  private sweep(): void {
    const now = this.options.now();
    for (const connection of [...this.connections.values()]) {
      if (connection.pingSentAt !== null) {
        if (now - connection.pingSentAt > this.options.pongTimeout * 1000) {
          connection.ws.close(CLOSE_RECONNECT, 'Pong reply not received in time');
          this.forget(connection);
        }
      } else if (now - connection.lastSeen > this.options.activityTimeout * 1000) {
        connection.pingSentAt = now;
        this.send(connection, PING_FRAME);
      }
    }
  }

  private newSocketId(): string {
    for (;;) {
      const id = `${randomInt(1, 2 ** 31)}.${randomInt(1, 2 ** 31)}`;
      if (!this.connections.has(id)) return id;
    }
  }
}
