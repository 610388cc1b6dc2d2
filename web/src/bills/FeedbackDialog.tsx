import { Star } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { Bill } from '../api/contract/bills';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { saveFeedback } from './api';
import './bills.css';

/** The guest's star rating and comment on a bill. */
export function FeedbackDialog({ bill, onClose, onSaved }: { bill: Pick<Bill, 'id' | 'invoiceNumber'>; onClose: () => void; onSaved: () => void }) {
  const [rating, setRating] = useState(0);
  const [comment, setComment] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (rating < 1) {
      setError('Choose 1 to 5 stars.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await saveFeedback({ billId: bill.id, rating, comment });
      onSaved();
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title={`Feedback for ${bill.invoiceNumber}`} onClose={onClose}>
      <form onSubmit={submit} noValidate>
        <div className="stars" role="radiogroup" aria-label="Rating">
          {[1, 2, 3, 4, 5].map((n) => (
            <button
              key={n}
              type="button"
              role="radio"
              aria-checked={rating === n}
              aria-label={`${n} ${n === 1 ? 'star' : 'stars'}`}
              className={`star${n <= rating ? ' star--on' : ''}`}
              onClick={() => setRating(n)}
            >
              <Star size={28} aria-hidden="true" />
            </button>
          ))}
        </div>
        <Field id="fb-comment" label="Comment">
          <textarea id="fb-comment" rows={3} maxLength={500} value={comment} onChange={(e) => setComment(e.target.value)} />
        </Field>
        {error && <p className="error-text">{error}</p>}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={busy}>
            Save feedback
          </button>
        </div>
      </form>
    </Dialog>
  );
}
