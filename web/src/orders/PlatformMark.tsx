import { MapPin, Store } from 'lucide-react';
import { splitName, type PlatformKind } from './newOrderForm';

/** A delivery platform's name drawn in its own colours, so the cashier finds it at a glance. */
export function PlatformMark({ kind, name }: { kind: PlatformKind; name: string }) {
  switch (kind) {
    case 'direct':
      return (
        <span className="pmark pmark--direct">
          <Store size={18} aria-hidden="true" />
          {name}
        </span>
      );
    case 'swiggy':
      return (
        <span className="pmark pmark--swiggy">
          <MapPin size={20} fill="#fc6b1e" stroke="#fff" aria-hidden="true" />
          {name}
        </span>
      );
    case 'zomato':
      return <span className="pmark pmark--zomato">{name.toLowerCase()}</span>;
    case 'uber_eats': {
      const [first, rest] = splitName(name, true);
      return (
        <span className="pmark pmark--uber">
          <span className="pmark__a">{first}</span>
          {rest && ' '}
          {rest && <span className="pmark__b">{rest}</span>}
        </span>
      );
    }
    case 'express':
      return (
        <span className="pmark pmark--express">
          <span className="pmark__bars" aria-hidden="true">
            <i />
            <i />
            <i />
          </span>
          {name}
        </span>
      );
    default: {
      const [first, rest] = splitName(name);
      const twoWords = name.includes(' ');
      return (
        <span className="pmark pmark--custom">
          {first}
          {twoWords && ' '}
          <span className="pmark__b">
            <span className="pmark__leaf" aria-hidden="true" />
            {rest}
          </span>
        </span>
      );
    }
  }
}
