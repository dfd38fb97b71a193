// Loopback-only tools for tests and for a person at this machine: the mailbox
// that stands in for sent mail, fault injection, and messages that reach the
// service late.
import type { IncomingMessage } from 'node:http';
import { z } from 'zod';
import { broadcastCreated } from '../broadcast';
import type { ServiceContext } from '../context';
import { textMessageRow } from '../data/message-row';
import { messageRecord } from '../data/records';
import { NO_NETWORK } from '../network';
import { HttpError, notFound } from '../http/errors';
import { readBody } from '../http/body';
import { ok, type Reply } from '../http/router';
import { parseOr422 } from '../http/validate';
import { objectBody } from './rules';

const faultsSchema = z.object({
  latency_ms: z.number().int().min(0).max(120_000).optional(),
  latency_path: z.string().nullable().optional(),
  hold_path: z.string().min(1).nullable().optional(),
  hold_answers_path: z.string().min(1).nullable().optional(),
  status: z
    .array(
      z.object({
        path: z.string().min(1),
        method: z.enum(['GET', 'POST', 'PATCH', 'PUT', 'DELETE']).nullable().optional(),
        status: z.number().int().min(100).max(599),
        times: z.number().int().positive().nullable().optional(),
      }),
    )
    .optional(),
  /** Requests carried out in full whose connection then drops before the answer. */
  drop_answer: z
    .array(
      z.object({
        path: z.string().min(1),
        method: z.enum(['GET', 'POST', 'PATCH', 'PUT', 'DELETE']).nullable().optional(),
        times: z.number().int().positive().nullable().optional(),
      }),
    )
    .optional(),
  upload_bytes_per_second: z.number().int().positive().nullable().optional(),
  /** null: no network at all; absent: the one the service was started with. */
  network: z
    .object({
      base_ms: z.number().int().min(0).max(60_000),
      jitter: z.number().min(0).max(1).optional(),
      seed: z.number().int().min(0).max(2 ** 32 - 1).optional(),
    })
    .nullable()
    .optional(),
});

export async function handleDev(ctx: ServiceContext, req: IncomingMessage, path: string, query: URLSearchParams): Promise<Reply> {
  const method = req.method ?? 'GET';
  const body = async () => {
    const raw = await readBody(req, 64 * 1024);
    try {
      return raw.length > 0 ? JSON.parse(raw.toString('utf8')) : {};
    } catch {
      throw new HttpError(400, 'The request body is not valid JSON.');
    }
  };

  if (path === 'mailbox' && method === 'GET') {
    const address = query.get('email') ?? '';
    const mail = ctx.auth.lastMail(address);
    if (!mail) throw notFound('Mail');
    return ok(mail);
  }

  if (path === 'faults') {
    if (method === 'GET') return ok(describeFaults(ctx));
    if (method === 'DELETE') {
      ctx.faults.reset();
      return ok(describeFaults(ctx));
    }
    if (method === 'PUT') {
      const wanted = parseOr422(faultsSchema, objectBody(await body()));
      ctx.faults.reset();
      ctx.faults.latencyMs = wanted.latency_ms ?? 0;
      ctx.faults.latencyPath = wanted.latency_path ?? null;
      ctx.faults.holdPath = wanted.hold_path?.replace(/^\/+/, '') ?? null;
      ctx.faults.holdAnswersPath = wanted.hold_answers_path?.replace(/^\/+/, '') ?? null;
      ctx.faults.uploadBytesPerSecond = wanted.upload_bytes_per_second ?? null;
      if (wanted.network !== undefined) {
        const network = wanted.network;
        ctx.faults.setNetwork(network === null ? NO_NETWORK : { baseMs: network.base_ms, jitter: network.jitter ?? 0, seed: network.seed ?? 1 });
      }
      ctx.faults.statusRules = (wanted.status ?? []).map((rule) => ({
        path: rule.path.replace(/^\/+/, ''),
        method: rule.method ?? null,
        status: rule.status,
        remaining: rule.times ?? null,
      }));
      ctx.faults.dropRules = (wanted.drop_answer ?? []).map((rule) => ({
        path: rule.path.replace(/^\/+/, ''),
        method: rule.method ?? null,
        remaining: rule.times ?? null,
      }));
      return ok(describeFaults(ctx));
    }
  }

  // What the pages told the service they have read, oldest first; DELETE forgets it.
  if (path === 'reads') {
    const log = ctx.store.readLog;
    if (method === 'DELETE') {
      log.length = 0;
      return ok([]);
    }
    if (method === 'GET') {
      const group = query.get('group_id');
      return ok(group ? log.filter((entry) => String(entry.group_id) === group) : log);
    }
  }

  // How many connections listen on a channel, so a test can wait until a page has joined it.
  if (path === 'realtime/subscribers' && method === 'GET') {
    const channel = query.get('channel') ?? '';
    return ok({ channel, subscribers: ctx.realtime.subscriberCount(channel), joined: ctx.realtime.joinedCount(channel) });
  }

  if (path === 'realtime/drop' && method === 'POST') {
    const { refuse_ms } = parseOr422(z.object({ refuse_ms: z.number().int().min(0).max(600_000).optional() }), objectBody(await body()));
    return ok({ dropped: ctx.realtime.dropAll(refuse_ms ?? 0) });
  }

  // A text message with a time in the past, as from a member whose message
  // reached the service late, broadcast like any other.
  if (path === 'late-message' && method === 'POST') {
    const late = parseOr422(
      z.object({
        group_id: z.number().int().positive(),
        user_id: z.number().int().positive(),
        content: z.string().min(1).max(5000),
        created_at: z.iso.datetime(),
      }),
      objectBody(await body()),
    );
    const { store } = ctx;
    if (!store.groups.has(late.group_id)) throw notFound('Group');
    if (!store.users.has(late.user_id)) throw notFound('User');
    const message = textMessageRow(store.nextId('message'), late.group_id, late.user_id, late.content, late.created_at);
    store.addMessage(message);
    broadcastCreated(ctx, message, null);
    return ok(messageRecord(ctx, message, late.user_id));
  }

  throw notFound('Tool');
}

function describeFaults(ctx: ServiceContext) {
  const { faults } = ctx;
  return {
    latency_ms: faults.latencyMs,
    latency_path: faults.latencyPath,
    hold_path: faults.holdPath,
    hold_answers_path: faults.holdAnswersPath,
    held_answers: faults.heldAnswerCount,
    status: faults.statusRules.map((rule) => ({ path: rule.path, method: rule.method, status: rule.status, remaining: rule.remaining })),
    drop_answer: faults.dropRules.map((rule) => ({ path: rule.path, method: rule.method, remaining: rule.remaining })),
    upload_bytes_per_second: faults.uploadBytesPerSecond,
    network: faults.network.on
      ? { base_ms: faults.network.settings.baseMs, jitter: faults.network.settings.jitter, seed: faults.network.settings.seed }
      : null,
  };
}
