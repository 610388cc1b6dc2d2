/**
 * A yes/no question. The desktop shell answers `window.confirm` with a native
 * dialog; a browser shows its own box.
 */
export async function confirmQuestion(text: string): Promise<boolean> {
  try {
    return Boolean(await Promise.resolve(window.confirm(text)));
  } catch {
    return false;
  }
}
