/**
 * A question with a typed answer, in the platform's prompt box. Null when
 * cancelled (or when the page has no prompt box).
 */
export function askText(question: string, answer: string): string | null {
  try {
    const typed = window.prompt(question, answer);
    return typeof typed === 'string' ? typed : null;
  } catch {
    return null;
  }
}
