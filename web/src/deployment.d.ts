declare module '@deployment' {
  const deployment: unknown;
  export default deployment;
}
