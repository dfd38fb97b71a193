// Starts the service from the command line and prints one line when it is ready.
import { parseOptions, USAGE } from './options';
import { startService } from './service';

async function main(): Promise<void> {
  const args = process.argv.slice(2);
  if (args.includes('--help') || args.includes('-h')) {
    process.stdout.write(`${USAGE}\n`);
    return;
  }
  let options;
  try {
    options = parseOptions(args);
  } catch (error) {
    process.stderr.write(`test-service: ${(error as Error).message}\n${USAGE}\n`);
    process.exit(2);
  }
  const service = await startService(options);
  const { host, port, key } = service.realtime;
  process.stdout.write(
    `Brindlemoor test service ready at ${service.root} (realtime ws://${host}:${port}, key ${key}, seed ${options.seed})\n`,
  );
  const stop = () => {
    service.close().then(
      () => process.exit(0),
      () => process.exit(1),
    );
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

main().catch((error: unknown) => {
  process.stderr.write(`test-service: ${(error as Error).message}\n`);
  process.exit(1);
});
