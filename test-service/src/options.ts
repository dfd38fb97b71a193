// Command-line options. Defaults come from the deployment file, so the
// service answers where the program's default build looks for it.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { SEEDS, type SeedName } from './data/seed';
import type { ServiceOptions } from './service';
import { parseNetwork } from './network';

const DEPLOYMENT_FILE = fileURLToPath(new URL('../../config/deployment.json', import.meta.url));

interface Deployment {
  port: number;
  realtimePort: number;
  realtimeKey: string;
}

export function deploymentDefaults(file = DEPLOYMENT_FILE): Deployment {
  const fallback: Deployment = { port: 8787, realtimePort: 8788, realtimeKey: 'brindlemoor-local' };
  let parsed: { service_root?: unknown; realtime?: { port?: unknown; key?: unknown } };
  try {
    parsed = JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return fallback;
  }
  const root = typeof parsed.service_root === 'string' ? new URL(parsed.service_root) : null;
  return {
    port: root?.port ? Number(root.port) : fallback.port,
    realtimePort: typeof parsed.realtime?.port === 'number' ? parsed.realtime.port : fallback.realtimePort,
    realtimeKey: typeof parsed.realtime?.key === 'string' ? parsed.realtime.key : fallback.realtimeKey,
  };
}

export const USAGE = `Usage: npm start -- [options]
  --port N              web service port (default from config/deployment.json; 0 picks a free one)
  --realtime-port N     realtime server port (default from config/deployment.json; 0 picks a free one)
  --seed NAME           data to start with: ${SEEDS.join(', ')} (default: default)
  --host ADDRESS        loopback address to listen on (default 127.0.0.1)
  --updates-dir PATH    folder with the update manifest (latest.json) and builds
  --activity-timeout S  seconds of client silence before the realtime server pings (default 30)
  --realtime-key KEY    realtime application key (default from config/deployment.json)
  --realtime-app-id ID  application id of the trigger API (default brindlemoor)
  --network MS[:J[:S]]  a network between service and clients: each answer, once composed, and each
                        realtime frame takes MS ms ± J (a fraction, e.g. 0.5) with seed S (default off)
Environment: BRINDLEMOOR_REALTIME_SECRET  secret for signed trigger requests (random when unset)`;

export function parseOptions(argv: string[], env: NodeJS.ProcessEnv = process.env): ServiceOptions {
  const defaults = deploymentDefaults();
  const options: ServiceOptions = {
    port: defaults.port,
    realtimePort: defaults.realtimePort,
    realtimeKey: defaults.realtimeKey,
    seed: 'default',
  };
  if (env['BRINDLEMOOR_REALTIME_SECRET']) options.realtimeSecret = env['BRINDLEMOOR_REALTIME_SECRET'];
  for (let i = 0; i < argv.length; i++) {
    const flag = argv[i]!;
    const value = () => {
      const next = argv[++i];
      if (next === undefined) throw new Error(`${flag} needs a value`);
      return next;
    };
    const port = () => {
      const text = value();
      const number = Number(text);
      if (!/^[0-9]{1,5}$/.test(text) || number > 65535) throw new Error(`${flag} must be a port number from 0 to 65535`);
      return number;
    };
    switch (flag) {
      case '--port':
        options.port = port();
        break;
      case '--realtime-port':
        options.realtimePort = port();
        break;
      case '--seed': {
        const name = value();
        if (!(SEEDS as readonly string[]).includes(name)) throw new Error(`--seed must be one of ${SEEDS.join(', ')}`);
        options.seed = name as SeedName;
        break;
      }
      case '--host':
        options.host = value();
        break;
      case '--updates-dir':
        options.updatesDir = value();
        break;
      case '--activity-timeout': {
        const seconds = Number(value());
        if (!Number.isInteger(seconds) || seconds < 1) throw new Error('--activity-timeout must be a whole number of seconds');
        options.activityTimeout = seconds;
        break;
      }
      case '--realtime-key':
        options.realtimeKey = value();
        break;
      case '--realtime-app-id':
        options.realtimeAppId = value();
        break;
      case '--network':
        options.network = parseNetwork(value());
        break;
      default:
        throw new Error(`unknown option ${flag}`);
    }
  }
  return options;
}
