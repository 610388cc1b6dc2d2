/**
 * Asks for a line of text with the browser's (or the desktop shell's) prompt;
 * null when the user cancels.
 */
export async function promptText(question: string, initial = ''): Promise<string | null> {
  try {
    const answer = await Promise.resolve(window.prompt(question, initial));
    return typeof answer === 'string' ? answer : null;
  } catch {
    return null;
  }
}
