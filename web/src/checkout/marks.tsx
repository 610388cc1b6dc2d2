/** The UPI app and card marks: small name badges; each carries its name for screen readers. */
function Marks({ label, names, className }: { label: string; names: readonly string[]; className: string }) {
  return (
    <div className={`pay-marks ${className}`} role="group" aria-label={label}>
      {names.map((name) => (
        <span key={name} className={`pay-mark pay-mark--${name.toLowerCase().replace(/\s+/gu, '-')}`} title={name}>
          {name}
        </span>
      ))}
    </div>
  );
}

export const UpiAppMarks = () => <Marks label="Pay with any UPI app" names={['UPI', 'Google Pay', 'PhonePe', 'Paytm']} className="pay-marks--upi" />;

export const CardMarks = () => <Marks label="Cards accepted" names={['Visa', 'Mastercard', 'RuPay', 'American Express']} className="pay-marks--cards" />;
